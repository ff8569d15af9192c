#pragma once
// Text from outside (file and layer names, the libraries' messages, the environment) shown in
// one line: a diagnostic line on standard error, or a label in the panel.

#include <string>

// `text` with every control character (below 0x20, and DEL) replaced by '?': a newline or a
// tab, which a Linux file name or an OpenEXR layer name may hold, would break the line.
std::string printableText(std::string text);
