/*
 * Masks control bytes in a copy.
 */
#include "platform/printable_text.h"

std::string printableText(std::string text) {
    // The cast spares UTF-8 bytes where char is signed.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}
