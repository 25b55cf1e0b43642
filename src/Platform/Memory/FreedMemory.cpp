/*
 * Hands the memory the C library keeps after frees back to the system.
 */
#include "Platform/Memory/FreedMemory.h"

#include <malloc.h>

namespace vimble {

void returnFreedMemory() {
    ::malloc_trim(0);
}

} // namespace vimble
