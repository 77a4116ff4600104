// The one-key answer to the replace question.
#pragma once

#include <string>

namespace quilmar {

// Shows the question and waits for a Y or N key, upper or lower case; other
// keys are ignored without a word. The key comes raw from the controlling
// terminal (no echo, no Enter) and the terminal's mode is put back
// afterwards, also on Ctrl-C, Ctrl-\ and around Ctrl-Z. Without a controlling terminal the keys
// come from standard input, and its end counts as N. Returns 'Y' or 'N'.
char read_replace_key(const std::string& question);

} // namespace quilmar
