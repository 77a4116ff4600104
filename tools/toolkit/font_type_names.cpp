/*
 * Turns font types into words and words back into types from one constant table, so that printing,
 * parsing and the list of choices agree. Lookups by type go through entry_of, while lookups by
 * word scan the table themselves. The order of the table is also the order in which words and
 * choices are listed.
 */
#include "toolkit/font_type_names.hpp"

namespace quilmar::toolkit {
namespace {

struct FontTypeName {
    FontType type;
    const char* keyword;     // canonical, printed
    const char* alias;       // also accepted; null for none
    const char* description; // in words
};

constexpr FontTypeName NAMES[] = {
    {FontType::FONT_LINEAR, "linear", "lines", "lines"},
    {FontType::FONT_BEZIER, "bezier", nullptr, "cubic Bezier"},
    {FontType::FONT_BEZIER_SCRAMBLED, "scrambled", nullptr, "cubic Bezier, scrambled records"},
};

const FontTypeName* entry_of(FontType font_type) {
    for (const FontTypeName& name : NAMES) {
        if (name.type == font_type) {
            return &name;
        }
    }
    return nullptr;
}

} // namespace

const char* font_type_keyword(FontType font_type) {
    const FontTypeName* name = entry_of(font_type);
    return name != nullptr ? name->keyword : "?";
}

std::optional<FontType> font_type_of_keyword(const std::string& keyword) {
    for (const FontTypeName& name : NAMES) {
        // The match is exact, letter case included. The alias is tested for null first because a
        // std::string may not be compared with a null pointer.
        if (keyword == name.keyword || (name.alias != nullptr && keyword == name.alias)) {
            return name.type;
        }
    }
    return std::nullopt;
}

std::vector<std::string> font_type_words() {
    std::vector<std::string> words;
    for (const FontTypeName& name : NAMES) {
        words.emplace_back(name.keyword);
    }
    // A second pass keeps the aliases behind the canonical words: linear, bezier, scrambled, then
    // lines.
    for (const FontTypeName& name : NAMES) {
        if (name.alias != nullptr) {
            words.emplace_back(name.alias);
        }
    }
    return words;
}

std::string font_type_choices() {
    std::string text;
    const size_t count = std::size(NAMES);
    for (size_t i = 0; i < count; ++i) {
        // With three entries the separators are nothing, a comma and then " or ", so the last
        // choice is joined by a word.
        text += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        text += NAMES[i].keyword;
        if (NAMES[i].alias != nullptr) {
            text += std::string(" (or ") + NAMES[i].alias + ")";
        }
    }
    return text;
}

const char* font_type_description(FontType font_type) {
    const FontTypeName* name = entry_of(font_type);
    return name != nullptr ? name->description : "?";
}

} // namespace quilmar::toolkit
