#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace vimble {

// One microphone: the sound server's source name (stable) and its description (shown).
struct AudioInputDevice {
    QString id;
    QString name;

    bool operator==(const AudioInputDevice&) const = default;
};

// Says that the microphones are not what devices() last gave: ask again.
class AudioInputDeviceChanges : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// The microphones of the system, in the server's order; empty when there are none or the sound
// server does not answer. Main thread only.
//
// The sound server is never waited for on the event loop: devices() gives its last answer at
// once and asks it again on a pool thread (one question at a time, each bounded); when the answer
// differs, changes() announces it.
namespace AudioInputDevices {

using Source = std::function<QList<AudioInputDevice>()>;

[[nodiscard]] QList<AudioInputDevice> devices();

// Where devices() asks, at once and on every call: the sound server unless tests set another; an
// empty one puts the sound server back.
void setSource(Source source);

[[nodiscard]] AudioInputDeviceChanges& changes();

// Resumes once no question to the sound server is under way: for the end of a run, so that none
// is left waiting for an event loop that runs no more.
[[nodiscard]] QCoro::Task<> finishAsking();

} // namespace AudioInputDevices
} // namespace vimble
