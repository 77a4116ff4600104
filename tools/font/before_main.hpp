// Before main, the program's globals are made (CLI11's validators among
// them), where no handler can catch an allocation that fails: the run
// would end in std::terminate, an abort. Until main_has_begun(), such an
// end is reported as memory that ran out, with status 1.
#pragma once

namespace quilmar::font {

// From here on std::terminate is an abort again, as a fault should be.
void main_has_begun();

} // namespace quilmar::font
