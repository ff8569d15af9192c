#pragma once
// Regular expressions for the tests, compiled in this one file: <regex> costs some nine seconds
// of compile time (under the sanitizers) in every file that instantiates it, more than the rest
// of a real-window test together.
#include <string>
#include <vector>

// Whether `pattern` matches the whole of `text`.
bool matchesWhole(const std::string& text, const std::string& pattern);
// Whether `pattern` matches somewhere in `text`.
bool containsMatch(const std::string& text, const std::string& pattern);
// The first match of `pattern` in `text`: the whole match, then each group. Empty without one.
std::vector<std::string> firstMatch(const std::string& text, const std::string& pattern);
// The same for a match of the whole of `text`.
std::vector<std::string> wholeMatch(const std::string& text, const std::string& pattern);
// The first group of every match of `pattern` in `text`, in order.
std::vector<std::string> firstGroupOfEachMatch(const std::string& text, const std::string& pattern);
// `text` with every character a pattern gives a meaning escaped, so that it matches itself.
std::string regexQuote(const std::string& text);
