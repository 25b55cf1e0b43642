#pragma once

#include "Platform/Async/ObservableValue.h"
#include "VimbleCore/ImageFormat.h"

#include <QObject>

#include <cstdint>
#include <functional>

namespace vimble {

class PreferencesPersistence;
// Owned by the files module; held here only for the preferences window.
class SaveLocation;

// The application's preferences. Created from the stored values; every assignment is written
// through at once (also one that assigns the value already held), and a change signal is sent
// only when the value really changed. Values that another machine changed are re-read without
// being written back. Main thread only.
class PreferencesStore final : public QObject {
    Q_OBJECT
public:
    static inline const QString formatKey = QStringLiteral("imageFormat");
    static inline const QString numberedKey = QStringLiteral("numbered");
    static inline const QString prefixKey = QStringLiteral("filePrefix");
    static inline const QString nextNumberKey = QStringLiteral("nextNumber");
    static inline const QString microphoneKey = QStringLiteral("microphone");
    static inline const QString microphoneIDKey = QStringLiteral("microphoneID");
    static inline const QString countdownKey = QStringLiteral("countdown");
    static inline const QString showClicksKey = QStringLiteral("showClicks");

    // The persistence must outlive the store.
    PreferencesStore(PreferencesPersistence& persistence, SaveLocation* location,
                     QObject* parent = nullptr);
    ~PreferencesStore() override;

    [[nodiscard]] ImageFormat format() const { return m_format.get(); }
    [[nodiscard]] bool numbered() const { return m_numbered.get(); }
    [[nodiscard]] const QString& prefix() const { return m_prefix.get(); }
    [[nodiscard]] std::uint64_t nextNumber() const { return m_nextNumber.get(); }
    [[nodiscard]] bool microphone() const { return m_microphone.get(); }
    // Seconds before a recording starts; read as 0, 3, 5 or 10, assigned unchecked.
    [[nodiscard]] qint64 countdown() const { return m_countdown.get(); }
    [[nodiscard]] bool showClicks() const { return m_showClicks.get(); }
    // Empty for the system's default input.
    [[nodiscard]] const QString& selectedMicrophoneID() const {
        return m_selectedMicrophoneID.get();
    }

    void setFormat(ImageFormat format);
    void setNumbered(bool numbered);
    // Stored as entered; names are made from its cleaned form.
    void setPrefix(const QString& prefix);
    // 0 is stored as 1.
    void setNextNumber(std::uint64_t nextNumber);
    void setMicrophone(bool microphone);
    void setCountdown(qint64 seconds);
    void setShowClicks(bool showClicks);
    void setSelectedMicrophoneID(const QString& id);

    [[nodiscard]] SaveLocation* location() const { return m_location; }

    // Called after the recording options changed (microphone, its input, show clicks).
    [[nodiscard]] const std::function<void()>& onRecordingChange() const {
        return m_onRecordingChange;
    }
    void setOnRecordingChange(std::function<void()> handler) {
        m_onRecordingChange = std::move(handler);
    }

    // Re-reads the synced values after another machine changed them.
    void applyExternalChange();

    // The name the next numbered capture would get; empty when none can be made.
    [[nodiscard]] QString nextFilePreview() const;

    // The validation of stored values.
    [[nodiscard]] static ImageFormat formatFromStored(const std::optional<QString>& text);
    [[nodiscard]] static std::uint64_t nextNumberFromStored(const std::optional<QString>& text);
    [[nodiscard]] static qint64 countdownFromStored(qint64 seconds);

signals:
    void formatChanged(vimble::ImageFormat format);
    void numberedChanged(bool numbered);
    void prefixChanged(const QString& prefix);
    void nextNumberChanged(quint64 nextNumber);
    void microphoneChanged(bool microphone);
    void countdownChanged(qint64 seconds);
    void showClicksChanged(bool showClicks);
    void selectedMicrophoneIDChanged(const QString& id);

private:
    void recordingChanged() const;

    ObservableValue<ImageFormat> m_format{ImageFormat::webp};
    ObservableValue<bool> m_numbered{false};
    ObservableValue<QString> m_prefix;
    ObservableValue<std::uint64_t> m_nextNumber{1};
    ObservableValue<bool> m_microphone{false};
    ObservableValue<qint64> m_countdown{0};
    ObservableValue<bool> m_showClicks{true};
    ObservableValue<QString> m_selectedMicrophoneID;
    SaveLocation* m_location;
    std::function<void()> m_onRecordingChange;
    PreferencesPersistence& m_persistence;
    bool m_applyingExternal = false;
};

} // namespace vimble
