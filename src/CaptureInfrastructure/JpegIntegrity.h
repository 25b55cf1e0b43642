#pragma once

#include <QByteArray>

namespace vimble {

// Whether the whole scan decodes without the corrupt-data warnings that libjpeg otherwise passes
// over, painting grey where data is missing (a file cut short that still ends in its end marker).
[[nodiscard]] bool jpegDecodesCleanly(const QByteArray& bytes);

} // namespace vimble
