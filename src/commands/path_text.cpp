// SPDX-License-Identifier: MIT
#include "commands/path_text.h"

#include <cstdint>

namespace qalix {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s` whose code
// point is printable, or 0.
std::size_t PrintableSequence(std::string_view s)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(0);
    // ASCII is printable from the blank upwards, except DEL, so tab and newline give 0.
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    std::size_t length = 0;
    std::uint32_t code = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 could only
    // start code points beyond U+10FFFF, so the ranges leave them out.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is not printable, so its bytes are escaped one
    // by one.
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms decode below their length's smallest code point, as E0 80 80 gives 0 (below
    // 0x800), and are rejected together with surrogates.
    const bool wellFormed = code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    // The C1 controls U+0080 to U+009F, such as C2 85, are well formed but are escaped like the C0
    // ones.
    const bool control = code >= 0x80 && code <= 0x9F;
    return wellFormed && !control ? length : 0;
}

}  // namespace

std::string PrintablePath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    while (!path.empty()) {
        std::size_t length = PrintableSequence(path);
        // The backslash is checked first because PrintableSequence accepts it as a printable byte;
        // doubling it keeps a literal "\x41" in a name apart from an escape.
        if (path[0] == '\\') {
            out += "\\\\";
            length = 1;
        } else if (length > 0) {
            out.append(path.substr(0, length));
        } else {
            const auto b = static_cast<std::uint8_t>(path[0]);
            // For example, a newline byte 0x0A becomes the four characters "\x0A".
            out += {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
            length = 1;
        }
        path.remove_prefix(length);
    }
    return out;
}

}  // namespace qalix
