// A file name as a message shows it. A name may hold any byte but NUL and
// the slash's meaning aside: newlines, terminal escapes and bytes that are
// no UTF-8 would break a message's line or reach the terminal as commands.
#pragma once

#include <string>

namespace quilmar {

// `name` with every UTF-8 character that is printed as itself kept as it is,
// and everything else escaped: "\\" for a backslash, "\n", "\t" and "\r",
// and "\xHH" for each other control character's bytes (C1 controls
// included) and for each byte that is not part of a UTF-8 character.
std::string shown_name(const std::string& name);

} // namespace quilmar
