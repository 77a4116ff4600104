// The file name a UFO gives a user name (a glyph's name, a layer's name):
// one that survives file systems that ignore case, forbid some characters
// or reserve some names, as UFO 3 lays it down.
//
//   - control characters and " * + / : < > ? [ \ ] | become "_";
//   - a leading "." becomes "_" when there is no prefix;
//   - every upper-case letter is followed by "_" ("A" -> "A_");
//   - the name is cut to fit 255 bytes with the prefix and suffix;
//   - each "."-separated part that is a reserved device name (con, prn,
//     aux, clock$, nul, com1 to com9, lpt1 to lpt9; any case) gets a "_"
//     in front;
//   - a result that an earlier one already took, ignoring case, gets a
//     15-digit counter from 000000000000001 on, before the suffix.
//
// Letters here are ASCII: the names this project gives glyphs are ASCII.
#pragma once

#include <set>
#include <string>

namespace quilmar::ufo {

// The taken file names, in lower case.
using TakenFileNames = std::set<std::string>;

// The file name for `user_name` (which must not be empty); it is added to
// `taken`.
std::string user_name_to_file_name(const std::string& user_name, TakenFileNames& taken,
                                   const std::string& prefix = "", const std::string& suffix = "");

} // namespace quilmar::ufo
