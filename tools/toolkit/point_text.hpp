// Points written as text straight into a character buffer: the text of a
// big font holds millions of them, so none has a string of its own.
#pragma once

#include <cstring>

#include "toolkit/glyph_commands.hpp"

namespace quilmar::toolkit {

// The most a point's text takes, " (-2147483648, -2147483648)".
inline constexpr size_t POINT_TEXT_ROOM = 32;

// The digits of every number below 1000, four characters each with the
// count of digits last: the points of most grids are such numbers.
struct SmallNumbers {
    char text[1000][4];
    constexpr SmallNumbers() : text() {
        for (int n = 0; n < 1000; ++n) {
            const int count = n < 10 ? 1 : n < 100 ? 2 : 3;
            for (int i = count - 1, rest = n; i >= 0; --i, rest /= 10) {
                text[n][i] = static_cast<char>('0' + rest % 10);
            }
            text[n][3] = static_cast<char>(count);
        }
    }
};
inline constexpr SmallNumbers SMALL_NUMBERS;

inline char* write_number(char* out, int value) {
    if (value >= 0 && value < 1000) {
        const char* digits = SMALL_NUMBERS.text[value];
        std::memcpy(out, digits, 3);
        return out + digits[3];
    }
    auto magnitude = static_cast<unsigned>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) {
        *out++ = reversed[--count];
    }
    return out;
}

// Writes " (x, y)" at `out`, which has POINT_TEXT_ROOM characters of
// room, and answers its end.
inline char* write_point_text(char* out, const Point& p) {
    *out++ = ' ';
    *out++ = '(';
    out = write_number(out, p.x);
    *out++ = ',';
    *out++ = ' ';
    out = write_number(out, p.y);
    *out++ = ')';
    return out;
}

// Writes the keyword of a command at `out` and answers its end.
inline char* write_keyword(char* out, CommandKind kind) {
    const char* keyword = command_keyword(kind);
    const size_t length = std::strlen(keyword);
    std::memcpy(out, keyword, length);
    return out + length;
}

} // namespace quilmar::toolkit
