#include "toolkit/utf8.hpp"

#include <string>

namespace quilmar::toolkit {
namespace {

// What a lead byte allows: the number of bytes of its character, and the
// range of the byte after it, narrower than 0x80 to 0xBF where the longer
// forms would be overlong (E0, F0), a surrogate (ED) or above U+10FFFF
// (F4).
struct LeadByte {
    size_t length = 0; // 0: no character starts with this byte
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
};

LeadByte lead_byte(unsigned char byte) {
    if (byte < 0x80) {
        return {1};
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4};
    }
    return {}; // a continuation byte, C0 and C1 (always overlong), F5 to FF
}

} // namespace

Utf8Character decode_utf8(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const LeadByte form = lead_byte(lead);
    if (form.length == 0) {
        return {false, 0, 1};
    }
    if (form.length == 1) {
        return {true, lead, 1};
    }
    char32_t code = lead & (0x7F >> form.length);
    for (size_t i = 1; i < form.length; ++i) {
        const unsigned char low = i == 1 ? form.second_low : 0x80;
        const unsigned char high = i == 1 ? form.second_high : 0xBF;
        if (at + i >= text.size()) {
            return {false, 0, i};
        }
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (next < low || next > high) {
            return {false, 0, i};
        }
        code = (code << 6) | (next & 0x3F);
    }
    return {true, code, form.length};
}

std::string encode_utf8(char32_t c) {
    std::string bytes;
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
    return bytes;
}

} // namespace quilmar::toolkit
