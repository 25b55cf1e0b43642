/*
 * Gives libavformat read or write access to a file descriptor through an AVIOContext whose
 * callbacks do positioned reads and writes. Each context owns a heap FileCursor holding the
 * descriptor, its own position, and whether the descriptor closes with it. The callbacks move only
 * that position, never the descriptor's own file offset. openFileIo pairs a 64 KiB library buffer
 * with a cursor, and closeFileIo releases both.
 */
#include "Platform/Media/MovieFileIo.h"

#include "Platform/Files/PlatformFiles.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstdint>

#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

constexpr int kIoBufferSize = 64 * 1024;

struct FileCursor {
    int fd;
    bool ownsFd = false;
    std::int64_t position = 0;
};

// A write error becomes a negative AVERROR. The position advances by the full size only when every
// byte was written.
int writeToFile(void* opaque, std::uint8_t* data, int size) {
    auto* cursor = static_cast<FileCursor*>(opaque);
    if (const std::error_code error = files::writeAllAt(
            cursor->fd, reinterpret_cast<const char*>(data), size, cursor->position)) {
        return AVERROR(error.value());
    }
    cursor->position += size;
    return size;
}

int readFromFile(void* opaque, std::uint8_t* data, int size) {
    auto* cursor = static_cast<FileCursor*>(opaque);
    const auto got =
        files::readAt(cursor->fd, reinterpret_cast<char*>(data), size, cursor->position);
    if (!got) {
        return AVERROR(got.error().value());
    }
    // A read of zero bytes means end of file, which the library expects as AVERROR_EOF rather than
    // 0.
    if (got.value() == 0) {
        return AVERROR_EOF;
    }
    cursor->position += got.value();
    return static_cast<int>(got.value());
}

std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
    auto* cursor = static_cast<FileCursor*>(opaque);
    struct stat info {};
    // The size query and SEEK_END both need the file's current length. AVSEEK_FORCE is only a
    // hint, so it is masked out before the case is chosen.
    if ((whence & AVSEEK_SIZE) || (whence & ~AVSEEK_FORCE) == SEEK_END) {
        if (::fstat(cursor->fd, &info) != 0) {
            return AVERROR(errno);
        }
    }
    if (whence & AVSEEK_SIZE) {
        return info.st_size;
    }
    std::int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = cursor->position + offset;
        break;
    case SEEK_END:
        target = info.st_size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // A target before the start is refused. A target past the end is accepted: reads from there
    // return end of file, and writes extend the file.
    if (target < 0) {
        return AVERROR(EINVAL);
    }
    cursor->position = target;
    return target;
}

} // namespace

AVIOContext* openFileIo(int fd, bool writable, bool ownsFd) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    auto* cursor = new FileCursor{fd, ownsFd};
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kIoBufferSize, writable ? 1 : 0, cursor,
                                                  writable ? nullptr : readFromFile,
                                                  writable ? writeToFile : nullptr, seekInFile)
                             : nullptr;
    // If either allocation failed, both are released here, so callers only need to check for null.
    if (!io) {
        av_free(buffer);
        delete cursor;
    }
    return io;
}

void closeFileIo(AVIOContext* io) {
    if (!io) {
        return;
    }
    auto* cursor = static_cast<FileCursor*>(io->opaque);
    if (cursor->ownsFd) {
        ::close(cursor->fd);
    }
    delete cursor;
    // This frees whatever buffer the context holds now, which the library may have replaced since
    // openFileIo.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace vimble
