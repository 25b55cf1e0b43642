/*
 * Loads each preference from the persistence through the validating readers at construction, then
 * writes every assignment straight back to it, while each ObservableValue sends the matching
 * signal. When persistence reports an outside change, applyExternalChange re-reads the synced keys
 * with m_applyingExternal set, so the setters update values and signals but skip the write. The
 * next number, the microphone switch and its input are never re-read that way and are always
 * written. The recording handler runs after every microphone or input assignment, but after a
 * show-clicks assignment only when the value changed.
 */
#include "VimblePreferences/PreferencesStore.h"

#include "Platform/Async/WeakOwner.h"
#include "VimbleCore/ExportNaming.h"
#include "VimblePreferences/PreferencesPersistence.h"

#include <QDateTime>
#include <QTimeZone>

#include <charconv>

namespace vimble {

PreferencesStore::PreferencesStore(PreferencesPersistence& persistence, SaveLocation* location,
                                   QObject* parent)
    : QObject(parent)
    , m_location(location)
    , m_persistence(persistence) {
    // Creation only reads: nothing is written and nobody observes yet.
    const auto quietly = [](const auto&) {};
    // Every stored value goes through the same readers applyExternalChange uses, so a damaged
    // entry falls back to its default here as well.
    m_format.set(formatFromStored(m_persistence.string(formatKey)), quietly);
    m_numbered.set(m_persistence.boolValue(numberedKey, false), quietly);
    m_prefix.set(m_persistence.string(prefixKey).value_or(QString()), quietly);
    m_nextNumber.set(nextNumberFromStored(m_persistence.string(nextNumberKey)), quietly);
    m_microphone.set(m_persistence.boolValue(microphoneKey, false), quietly);
    m_countdown.set(countdownFromStored(m_persistence.integer(countdownKey)), quietly);
    m_showClicks.set(m_persistence.boolValue(showClicksKey, true), quietly);
    m_selectedMicrophoneID.set(m_persistence.string(microphoneIDKey).value_or(QString()), quietly);
    // Installed last, after every value is loaded, so an outside change can never reach a
    // half-built store.
    m_persistence.setOnExternalChange(
        weakCallback(this, [](PreferencesStore& self) { self.applyExternalChange(); }));
}

PreferencesStore::~PreferencesStore() {
    // Removes the handler set in the constructor, so the persistence, which outlives the store,
    // cannot call into it after destruction.
    m_persistence.setOnExternalChange({});
}

ImageFormat PreferencesStore::formatFromStored(const std::optional<QString>& text) {
    // A missing entry or text that names no ImageFormat falls back to webp.
    const auto format = text ? fromRawValue<ImageFormat>(*text) : std::nullopt;
    return format.value_or(ImageFormat::webp);
}

std::uint64_t PreferencesStore::nextNumberFromStored(const std::optional<QString>& text) {
    if (!text) {
        return 1;
    }
    QByteArray digits = text->toLatin1();
    if (text->size() != digits.size()) {
        return 1;
    }
    // A single leading plus is dropped before parsing: "+42" gives 42, and "+" alone becomes empty
    // and gives 1.
    if (digits.startsWith('+')) {
        digits.remove(0, 1);
    }
    if (digits.isEmpty()) {
        return 1;
    }
    std::uint64_t value = 0;
    const char* end = digits.constData() + digits.size();
    // from_chars takes digits only: no sign, no spaces; overflow is an error.
    const auto [ptr, error] = std::from_chars(digits.constData(), end, value);
    // Trailing text ("12abc" stops early), overflow ("99999999999999999999") and the values 0 and
    // 1 all give 1, so the result is always at least 1.
    if (error != std::errc() || ptr != end || value < 2) {
        return 1;
    }
    return value;
}

qint64 PreferencesStore::countdownFromStored(qint64 seconds) {
    // Only the choices the view offers survive: 7 or -3 read as 0, no countdown.
    return seconds == 3 || seconds == 5 || seconds == 10 ? seconds : 0;
}

void PreferencesStore::applyExternalChange() {
    // While set, the setters still send their change signals but skip writing, so values that
    // arrived from elsewhere are not written back.
    m_applyingExternal = true;
    setFormat(formatFromStored(m_persistence.string(formatKey)));
    setNumbered(m_persistence.boolValue(numberedKey, false));
    setPrefix(m_persistence.string(prefixKey).value_or(QString()));
    setCountdown(countdownFromStored(m_persistence.integer(countdownKey)));
    setShowClicks(m_persistence.boolValue(showClicksKey, true));
    m_applyingExternal = false;
}

void PreferencesStore::recordingChanged() const {
    if (m_onRecordingChange) {
        // The handler is copied before the call, so a handler that replaces itself through
        // setOnRecordingChange does not destroy the function while it runs.
        const auto handler = m_onRecordingChange;
        handler();
    }
}

void PreferencesStore::setFormat(ImageFormat format) {
    m_format.set(format, this, &PreferencesStore::formatChanged);
    if (!m_applyingExternal) {
        m_persistence.setString(formatKey, rawValue(format));
    }
}

void PreferencesStore::setNumbered(bool numbered) {
    m_numbered.set(numbered, this, &PreferencesStore::numberedChanged);
    if (!m_applyingExternal) {
        m_persistence.setBool(numberedKey, numbered);
    }
}

void PreferencesStore::setPrefix(const QString& prefix) {
    m_prefix.set(prefix, this, &PreferencesStore::prefixChanged);
    if (!m_applyingExternal) {
        m_persistence.setString(prefixKey, prefix);
    }
}

void PreferencesStore::setNextNumber(std::uint64_t nextNumber) {
    const std::uint64_t value = nextNumber == 0 ? 1 : nextNumber;
    // The lambda turns the value into quint64 to match the signal's argument type.
    m_nextNumber.set(value, [this](std::uint64_t n) { emit nextNumberChanged(quint64(n)); });
    // Written even when nothing changed and also outside applyExternalChange, since this key is
    // never re-read from an outside change.
    m_persistence.setString(nextNumberKey, QString::number(value));
}

void PreferencesStore::setMicrophone(bool microphone) {
    m_microphone.set(microphone, this, &PreferencesStore::microphoneChanged);
    m_persistence.setBool(microphoneKey, microphone);
    // Runs the recording handler even when the switch already had this value.
    recordingChanged();
}

void PreferencesStore::setCountdown(qint64 seconds) {
    m_countdown.set(seconds, this, &PreferencesStore::countdownChanged);
    if (!m_applyingExternal) {
        m_persistence.setInteger(countdownKey, seconds);
    }
}

void PreferencesStore::setShowClicks(bool showClicks) {
    const bool changed = m_showClicks.set(showClicks, this, &PreferencesStore::showClicksChanged);
    if (!m_applyingExternal) {
        m_persistence.setBool(showClicksKey, showClicks);
    }
    // Unlike the microphone setters, the handler runs only when set reported a real change.
    if (changed) {
        recordingChanged();
    }
}

void PreferencesStore::setSelectedMicrophoneID(const QString& id) {
    m_selectedMicrophoneID.set(id, this, &PreferencesStore::selectedMicrophoneIDChanged);
    m_persistence.setString(microphoneIDKey, id);
    recordingChanged();
}

QString PreferencesStore::nextFilePreview() const {
    const auto naming =
        ExportNaming::counter(ExportNamePolicy::sanitizedPrefix(prefix()), nextNumber());
    const auto name =
        naming.fileName(ArtifactContentType::image(format()), QDateTime::currentDateTime(), 0,
                        ExportNameWords{}, QTimeZone::systemTimeZone());
    // When no name can be made the preview is empty, and the view's note then ends after "Next
    // file: ".
    return name.valueOr(QString());
}

} // namespace vimble
