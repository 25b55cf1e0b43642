#include "VimblePlatform/AudioInputDevices.h"

namespace vimble::AudioInputDevices {
namespace {

Source& source() {
    static Source instance;
    return instance;
}

} // namespace

QList<AudioInputDevice> devices() {
    return source() ? source()() : QList<AudioInputDevice>();
}

void setSource(Source newSource) {
    source() = std::move(newSource);
}

} // namespace vimble::AudioInputDevices
