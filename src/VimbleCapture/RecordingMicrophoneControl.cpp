/*
 * A combo box that mirrors the recording options' microphone choice and writes the user's pick
 * back. refresh() rebuilds the items from the current input devices only when ids or names differ,
 * then selects the entry that matches the options, with signals blocked. picked() updates the
 * options and calls refresh(), so the box shows what the options hold afterwards. The item index
 * and m_choices stay in step: 0 is no microphone, 1 the system default, then the devices in the
 * order AudioInputDevices lists them.
 */
#include "VimbleCapture/RecordingMicrophoneControl.h"

#include "VimbleCapture/RecordingSelectionOptions.h"
#include "VimblePlatform/AudioInputDevices.h"

#include <QTextDocument>

namespace vimble {
namespace {

// Index of "System default" in every list that refresh() builds; used when the wanted choice is
// not found.
constexpr int systemIndex = 1;

// A tooltip shows what it is given as markup when it looks like markup: a device name never is.
QString plainToolTip(const QString& text) {
    // Text Qt would not take as markup is returned unchanged. Otherwise it is escaped and wrapped
    // in a pre-spaced paragraph, so tags appear literally and spacing is kept.
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace

RecordingMicrophoneControl::RecordingMicrophoneControl(
    std::shared_ptr<RecordingSelectionOptions> options, QWidget* parent)
    : QComboBox(parent)
    , m_options(std::move(options)) {
    setAccessibleName(tr("Microphone"));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_options.get(), &RecordingSelectionOptions::microphoneChanged, this,
            &RecordingMicrophoneControl::refresh);
    connect(m_options.get(), &RecordingSelectionOptions::selectedMicrophoneIDChanged, this,
            &RecordingMicrophoneControl::refresh);
    connect(&AudioInputDevices::changes(), &AudioInputDeviceChanges::changed, this,
            &RecordingMicrophoneControl::refresh);
    connect(this, &QComboBox::activated, this, &RecordingMicrophoneControl::picked);
    refresh();
}

void RecordingMicrophoneControl::refresh() {
    const QList<AudioInputDevice> devices = AudioInputDevices::devices();
    // The two fixed entries come first, so device i sits at index i + 2.
    QList<Choice> choices{{Choice::Kind::none, {}}, {Choice::Kind::system, {}}};
    QStringList titles{tr("No microphone"), tr("System default")};
    for (const AudioInputDevice& device : devices) {
        choices.append({Choice::Kind::device, device.id});
        titles.append(device.name);
    }
    QStringList shown;
    for (int i = 0; i < count(); ++i) {
        shown.append(itemText(i));
    }
    // Comparing titles with the items shown also catches a renamed device whose id is unchanged.
    if (choices != m_choices || titles != shown) {
        // Blocked so that clearing and refilling emit no index changes while the list is half
        // built.
        const QSignalBlocker quiet(this);
        clear();
        addItems(titles);
        m_choices = choices;
    }

    // Precedence: microphone off shows "No microphone"; a selected id shows its device only if
    // that device is listed; anything else shows "System default", while the id stays in the
    // options.
    Choice wanted{Choice::Kind::system, {}};
    if (!m_options->microphone()) {
        wanted = {Choice::Kind::none, {}};
    } else if (!m_options->selectedMicrophoneID().isEmpty()) {
        const Choice device{Choice::Kind::device, m_options->selectedMicrophoneID()};
        if (m_choices.contains(device)) {
            wanted = device;
        }
    }
    const qsizetype found = m_choices.indexOf(wanted);
    const int index = found >= 0 ? static_cast<int>(found) : systemIndex;
    {
        // Blocked so that showing the options' state does not reach listeners as a change.
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
    setToolTip(plainToolTip(itemText(index)));
}

void RecordingMicrophoneControl::picked(int index) {
    // An index outside the list changes nothing, but the box is still refreshed below.
    if (index >= 0 && index < m_choices.size()) {
        const Choice choice = m_choices.at(index);
        // A device or the default both store an id (empty for the default) and request the
        // microphone. "No microphone" only turns the microphone off and leaves the stored id
        // alone.
        switch (choice.kind) {
        case Choice::Kind::device:
            m_options->setSelectedMicrophoneID(choice.id);
            m_options->requestMicrophone(true);
            break;
        case Choice::Kind::system:
            m_options->setSelectedMicrophoneID(QString());
            m_options->requestMicrophone(true);
            break;
        case Choice::Kind::none:
            m_options->setMicrophone(false);
            break;
        }
    }
    // The hook may have left the options as they were: show them, not what was picked.
    refresh();
}

void RecordingMicrophoneControl::showPopup() {
    refresh();
    QComboBox::showPopup();
}

QSize RecordingMicrophoneControl::sizeHint() const {
    const QSize natural = QComboBox::sizeHint();
    // Keeps the box at least minimumHeight (40) tall whatever the font.
    return {natural.width(), std::max(natural.height(), minimumHeight)};
}

QSize RecordingMicrophoneControl::minimumSizeHint() const {
    // Zero width lets the bar's fixed width decide, so the item texts do not force a wider
    // minimum.
    return {0, sizeHint().height()};
}

} // namespace vimble
