#include "format/shown_name.hpp"

#include <cstdint>

namespace quilmar {
namespace {

// The length of the well-formed UTF-8 character at name[at] and its code
// point, or 0 when the bytes there are none (a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate or a code past
// U+10FFFF).
size_t utf8_length(const std::string& name, size_t at, uint32_t& code) {
    const auto lead = static_cast<unsigned char>(name[at]);
    size_t length = 0;
    uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (name.size() - at < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(name[at + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < least || surrogate || code > 0x10FFFF ? 0 : length;
}

void append_hex(std::string& out, unsigned char byte) {
    constexpr char DIGITS[] = "0123456789abcdef";
    out += "\\x";
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 0x0F];
}

void append_escaped_ascii(std::string& out, char c) {
    switch (c) {
    case '\\':
        out += "\\\\";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\t':
        out += "\\t";
        break;
    case '\r':
        out += "\\r";
        break;
    default:
        if (c < 0x20 || c == 0x7F) {
            append_hex(out, static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
}

// The C1 control characters, U+0080 to U+009F, act on terminals as the
// escape sequences they stand for.
constexpr uint32_t FIRST_PRINTED_AFTER_C1 = 0xA0;

} // namespace

std::string shown_name(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        if (static_cast<unsigned char>(name[at]) < 0x80) {
            append_escaped_ascii(out, name[at]);
            ++at;
            continue;
        }
        uint32_t code = 0;
        const size_t length = utf8_length(name, at, code);
        if (length > 0 && code >= FIRST_PRINTED_AFTER_C1) {
            out.append(name, at, length);
            at += length;
            continue;
        }
        // A C1 control's bytes, or one byte that begins no character: the
        // next byte may begin one.
        const size_t escaped = length > 0 ? length : 1;
        for (size_t i = 0; i < escaped; ++i) {
            append_hex(out, static_cast<unsigned char>(name[at + i]));
        }
        at += escaped;
    }
    return out;
}

} // namespace quilmar
