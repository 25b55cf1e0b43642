#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace vimble {

// One microphone: the sound server's source name (stable) and its description (shown).
struct AudioInputDevice {
    QString id;
    QString name;

    bool operator==(const AudioInputDevice&) const = default;
};

// The microphones of the system, in the server's order, asked afresh on every call; empty when
// there are none or the sound server does not answer. Main thread only.
namespace AudioInputDevices {

using Source = std::function<QList<AudioInputDevice>()>;

[[nodiscard]] QList<AudioInputDevice> devices();

// Where devices() asks: the sound server unless tests set another; an empty one puts the sound
// server back.
void setSource(Source source);

} // namespace AudioInputDevices
} // namespace vimble
