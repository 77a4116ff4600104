// The names the tools give the three font types, all in one table: each
// type has one canonical word, which every command prints (info, JSON,
// show, decompile, diff, help), and aliases that every command accepts
// wherever a type is read (import --type, a text form's "type" line).
//
// "linear" stays the canonical word of the line type: stored text forms
// say "type linear" and JSON consumers read "font_type": "linear". "lines",
// the word import first took, is its alias.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "format/font_file.hpp"

namespace quilmar::toolkit {

// The canonical word: "linear", "bezier", "scrambled".
const char* font_type_keyword(FontType font_type);

// The type a word names, canonical or alias; nothing for any other word.
std::optional<FontType> font_type_of_keyword(const std::string& keyword);

// Every word accepted, canonical words first, for validators.
std::vector<std::string> font_type_words();

// "linear (or lines), bezier or scrambled", for help and messages.
std::string font_type_choices();

// In words: "lines", "cubic Bezier", "cubic Bezier, scrambled records".
const char* font_type_description(FontType font_type);

} // namespace quilmar::toolkit
