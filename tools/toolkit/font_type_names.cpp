#include "toolkit/font_type_names.hpp"

namespace quilmar::toolkit {
namespace {

constexpr FontType ALL_TYPES[] = {FONT_LINEAR, FONT_BEZIER, FONT_BEZIER_SCRAMBLED};

} // namespace

const char* font_type_keyword(FontType font_type) {
    switch (font_type) {
    case FONT_LINEAR:
        return "linear";
    case FONT_BEZIER:
        return "bezier";
    case FONT_BEZIER_SCRAMBLED:
        return "scrambled";
    }
    return "?";
}

std::optional<FontType> font_type_of_keyword(const std::string& keyword) {
    for (FontType type : ALL_TYPES) {
        if (keyword == font_type_keyword(type)) {
            return type;
        }
    }
    return std::nullopt;
}

const char* font_type_description(FontType font_type) {
    switch (font_type) {
    case FONT_LINEAR:
        return "lines";
    case FONT_BEZIER:
        return "cubic Bezier";
    case FONT_BEZIER_SCRAMBLED:
        return "cubic Bezier, scrambled records";
    }
    return "?";
}

} // namespace quilmar::toolkit
