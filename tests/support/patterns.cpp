/*
 * Wraps std::regex in calls that take and return plain strings, building the expression anew from
 * the pattern on each search. A malformed pattern throws std::regex_error.
 */
#include "tests/support/patterns.h"

#include <regex>

namespace {

std::vector<std::string> groupsOf(const std::smatch& match) {
    std::vector<std::string> groups;
    // A group that took no part in the match adds an empty string, so an index stays equal to its
    // group number.
    for (const auto& group : match) groups.push_back(group.str());
    return groups;
}

}  // namespace

bool matchesWhole(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}

bool containsMatch(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

std::vector<std::string> firstMatch(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern))) return {};
    return groupsOf(match);
}

std::vector<std::string> wholeMatch(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_match(text, match, std::regex(pattern))) return {};
    return groupsOf(match);
}

std::vector<std::string> firstGroupOfEachMatch(const std::string& text,
                                               const std::string& pattern) {
    std::vector<std::string> found;
    // Named because the iterators keep a pointer to it.
    const std::regex re(pattern);
    for (std::sregex_iterator m(text.begin(), text.end(), re), end; m != end; ++m)
        found.push_back((*m)[1].str());
    return found;
}

std::string regexQuote(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // $& is the matched character, put after a backslash: a.b becomes a\.b.
    return std::regex_replace(text, special, R"(\$&)");
}
