#pragma once

#include <atomic>
#include <cstddef>

namespace vimble::test {

// While above 0, every write(2) the linked code makes takes at most this many bytes, and every
// third call is interrupted first (EINTR): a descriptor as a busy pipe or a small socket buffer
// behaves. The test binary is linked with --wrap=write.
extern std::atomic<std::size_t> shortWriteLimit;

// Turns short writes on for its lifetime.
class ShortWrites {
public:
    explicit ShortWrites(std::size_t limit) { shortWriteLimit = limit; }
    ~ShortWrites() { shortWriteLimit = 0; }
    ShortWrites(const ShortWrites&) = delete;
    ShortWrites& operator=(const ShortWrites&) = delete;
};

} // namespace vimble::test
