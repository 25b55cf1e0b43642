/*
 * Replaces write(2) by means of the linker's wrap option: __wrap_write reads shortWriteLimit,
 * which ShortWrites sets and clears, and falls through to __real_write when it is 0.
 */
#include "ShortWrites.h"

#include <algorithm>
#include <cerrno>

#include <sys/types.h>

extern "C" ssize_t __real_write(int fd, const void* data, size_t size);

namespace vimble::test {

std::atomic<std::size_t> shortWriteLimit{0};

namespace {
std::atomic<unsigned> calls{0};
} // namespace

} // namespace vimble::test

extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {
    using namespace vimble::test;
    const std::size_t limit = shortWriteLimit.load();
    if (limit == 0) {
        return __real_write(fd, data, size);
    }
    // The counter is shared by all threads, and on every third limited call the call fails with
    // EINTR before writing anything.
    if (calls.fetch_add(1) % 3 == 2) {
        errno = EINTR;
        return -1;
    }
    return __real_write(fd, data, std::min(size, limit));
}
