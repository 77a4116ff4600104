// Where the heap finds the large blocks of a run (batches, the threads'
// rooms, the kept streams). Mapped each on its own, every block freed
// costs a call of its own and a flush of the address caches of every
// processor the run's threads used, one after the other as a run ends;
// taken from the heap and kept there once freed, they go back all at once
// with the process. A run frees its large blocks only once it no longer
// needs them, so it peaks about where it did (within 2 MiB or so: a
// block's place within its pages moves with it).
#pragma once

namespace quilmar {

// Blocks up to the largest the heap allows come from the heap, and none
// is given back before the process ends.
void keep_large_blocks_until_exit();

} // namespace quilmar
