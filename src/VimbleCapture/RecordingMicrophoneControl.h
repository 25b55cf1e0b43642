#pragma once

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

namespace vimble {

class RecordingSelectionOptions;

// The microphone list of the recording options: "No microphone", "System default", then each
// input device by name. It shows the options' choice, "System default" for a device that is not
// there (whose id stays in the options), and rebuilds its items only when the devices or their
// names changed. The devices are read again on every change of the options' microphone, whenever
// the list opens and when the sound server's answer changed. Device names are shown as plain text.
class RecordingMicrophoneControl : public QComboBox {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 40;

    struct Choice {
        enum class Kind { none, system, device };
        Kind kind = Kind::none;
        QString id;

        bool operator==(const Choice&) const = default;
    };

    explicit RecordingMicrophoneControl(std::shared_ptr<RecordingSelectionOptions> options,
                                        QWidget* parent = nullptr);

    [[nodiscard]] const QList<Choice>& choices() const { return m_choices; }
    // Reads the devices and shows the options' choice.
    void refresh();

    void showPopup() override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    void picked(int index);

    std::shared_ptr<RecordingSelectionOptions> m_options;
    QList<Choice> m_choices;
};

} // namespace vimble
