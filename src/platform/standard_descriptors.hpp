// Standard input, output and error as the run expects to find them.
#pragma once

namespace quilmar {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, before
// anything else is opened: otherwise the input font or the output would be
// opened on the free number, the replace key would be read from the font
// and the console written into a file. A closed standard input then reads as
// its end, a closed console swallows what is printed. False when /dev/null
// cannot be opened (the run cannot go on safely then).
bool open_closed_standard_descriptors();

} // namespace quilmar
