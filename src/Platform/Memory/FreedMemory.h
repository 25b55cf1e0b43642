#pragma once

namespace vimble {

// What the process has freed but the C library keeps for later allocations (the main heap's
// free pages and those of the threads' arenas) goes back to the system. Cheap; for a resident
// program once it has settled, so that start-up's garbage does not stay resident while it idles.
void returnFreedMemory();

} // namespace vimble
