/*
 * Builds the preferences page as three groups in a fixed order, pairing every control with the
 * store both ways: a user change calls a store setter, and the store's change signal moves the
 * control back. For choice menus m_writing marks those store-driven updates, so the selection
 * handler does not write them again. The save-folder row exists only when the store has a save
 * location, and the folder and microphone menus are rebuilt each time they are about to open. The
 * busy test enables or disables every group, and is asked again on its own notice, at construction
 * and whenever the page shows.
 */
#include "VimblePreferences/PreferencesView.h"

#include "OrlinUI/LoginItem.h"
#include "OrlinUI/PreferencesControls.h"
#include "OrlinUI/PreferencesRows.h"
#include "VimbleCore/ImageFormat.h"
#include "VimbleFiles/SaveLocation.h"
#include "VimblePlatform/VimbleLayout.h"
#include "VimblePreferences/PreferencesStore.h"

#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>

#include <charconv>

namespace vimble {
namespace {

// Passed to the folder and microphone menu buttons; the two widths below size the prefix and
// next-number fields.
constexpr int labelLimit = 240;
constexpr int prefixWidth = 176;
constexpr int numberWidth = 96;

// Menu texts show ampersands as they are.
QString literal(QString text) {
    // In menu text one ampersand marks a shortcut key, so each is doubled: "Mic & Line" becomes
    // "Mic && Line".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A tooltip that shows outside text as it is, markup included.
QString plainToolTip(const QString& text) {
    // Escaping shows text such as "<b>" literally instead of as markup, and pre white-space keeps
    // a long path on one line.
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped());
}

QString folderPath(const SaveLocation& location) {
    // The folder URL's local path, cleaned and with the platform's separators, for the tooltip.
    return QDir::toNativeSeparators(QDir::cleanPath(location.folderURL().toLocalFile()));
}

} // namespace

std::optional<std::uint64_t> PreferencesView::parseNextNumber(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Checking every character first rejects signs, spaces and non-ASCII digits, and guarantees
    // toLatin1 gives one byte per character.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    const QByteArray digits = text.toLatin1();
    std::uint64_t value = 0;
    const char* end = digits.constData() + digits.size();
    const auto [ptr, error] = std::from_chars(digits.constData(), end, value);
    // Only overflow fails here, for example "18446744073709551616". "007" gives 7, and "0" gives
    // 0, which the store keeps as 1.
    if (error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<QUrl> PreferencesView::chooseFolderWithDialog(QWidget* parent, const QUrl& start) {
    // A folder that is not there yet (the default one before the first capture) would leave the
    // dialog in the process's working folder: the nearest folder above it that exists instead.
    QString folder = QDir::cleanPath(start.toLocalFile());
    // Walks up through parent folders until one exists: a missing "/home/u/Pictures/Screenshots"
    // opens at "/home/u/Pictures". It stops at the root, and leaves a path alone when it does not
    // start with '/', including the empty one from a non-local URL.
    while (folder.startsWith(QLatin1Char('/')) && folder != QLatin1String("/") &&
           !QFileInfo(folder).isDir()) {
        folder = QFileInfo(folder).path();
    }
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectoryUrl(QUrl::fromLocalFile(folder));
    dialog.setLabelText(QFileDialog::Accept, tr("Save captures here"));
    // Cancelling, or accepting with no folder selected, gives none, so the caller leaves the
    // location unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedUrls().first();
}

PreferencesView::PreferencesView(PreferencesStore& model, PreferencesBusyTest busy,
                                 LoginItem& loginItem, Options options, QWidget* parent)
    : PreferencesLayout(VimbleLayout::brand(), tr("Preferences"), parent)
    , m_model(model)
    , m_busy(std::move(busy))
    , m_chooseFolder(options.chooseFolder ? std::move(options.chooseFolder)
                                          : FolderChooser(&chooseFolderWithDialog)) {
    buildGeneral(loginItem);
    buildFiles();
    buildRecording();
    // A busy test without watch is asked only at construction and on show; the view is the
    // receiver, so the connection ends with it.
    if (m_busy.watch) {
        m_busy.watch(this, [this] { refreshEnabled(); });
    }
    // Asked once after all groups are built, because it enables every entry in m_groups.
    refreshEnabled();
}

void PreferencesView::buildGeneral(LoginItem& loginItem) {
    auto* group = new PreferencesGroup(tr("General"));
    group->addRow(new PreferencesLoginRow(loginItem));
    addContent(group);
    m_groups << group;
}

void PreferencesView::buildFiles() {
    auto* group = new PreferencesGroup(tr("Files"));
    // Without a save location there is no folder row, and m_folder stays null.
    if (SaveLocation* location = m_model.location(); location != nullptr) {
        m_folder = new PreferencesMenuButton(labelLimit);
        m_folder->setAccessibleName(tr("Save folder"));
        m_folder->setMenu(new QMenu(m_folder));
        group->addRow(new PreferencesRow(tr("Save folder"), std::nullopt, true, m_folder));
        // Rebuilt just before opening, so the entry for going back to the default appears only
        // while another folder is in use.
        connect(m_folder->menu(), &QMenu::aboutToShow, this, [this] { rebuildFolderMenu(); });
        connect(location, &SaveLocation::folderURLChanged, this, [this] { refreshFolder(); });
        connect(location, &SaveLocation::bookmarkChanged, this, [this] { refreshFolder(); });
        refreshFolder();
    }

    QVariantList formats;
    for (const ImageFormat format : allCases<ImageFormat>()) {
        // The menu's values are the raw strings the store persists, each displayed in upper case.
        formats << rawValue(format);
    }
    m_format =
        new PreferencesChoiceMenu(tr("Image format"), formats, rawValue(m_model.format()),
                                  [](const QVariant& value) { return value.toString().toUpper(); });
    group->addRow(new PreferencesRow(tr("Image format"), std::nullopt, true, m_format));
    connect(m_format, &ChoiceMenu::selectionChanged, this, [this](const QVariant& value) {
        // Text that names no format is ignored. m_writing skips selections made below from the
        // store's signal, so a value that came from elsewhere is not written back.
        if (const auto format = fromRawValue<ImageFormat>(value.toString()); format && !m_writing) {
            m_model.setFormat(*format);
        }
    });
    connect(&m_model, &PreferencesStore::formatChanged, this, [this](ImageFormat format) {
        m_writing = true;
        m_format->setSelection(rawValue(format));
        m_writing = false;
    });

    m_naming = new PreferencesChoiceMenu(
        tr("File names"), {false, true}, m_model.numbered(), [](const QVariant& value) {
            return value.toBool() ? tr("Numbered") : tr("Date and time");
        });
    group->addRow(new PreferencesRow(tr("File names"), std::nullopt, true, m_naming));
    connect(m_naming, &ChoiceMenu::selectionChanged, this, [this](const QVariant& value) {
        if (!m_writing) {
            m_model.setNumbered(value.toBool());
        }
    });
    connect(&m_model, &PreferencesStore::numberedChanged, this, [this](bool numbered) {
        m_writing = true;
        m_naming->setSelection(numbered);
        m_writing = false;
        refreshNumbering();
    });

    m_prefix = new PreferencesField(prefixWidth);
    m_prefix->setPlaceholderText(tr("No prefix"));
    m_prefix->setAccessibleName(tr("File prefix"));
    m_prefix->setText(m_model.prefix());
    auto* prefixRow = new PreferencesRow(tr("File prefix"), std::nullopt, true, m_prefix);
    group->addRow(prefixRow);
    // textEdited fires for typing only, not for setText, so the store's echo below does not loop
    // back; the prefix is stored exactly as typed.
    connect(m_prefix, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setPrefix(text); });
    connect(&m_model, &PreferencesStore::prefixChanged, this, [this](const QString& prefix) {
        // setText is skipped when the text already matches, so the cursor in the field does not
        // jump while the user types.
        if (m_prefix->text() != prefix) {
            m_prefix->setText(prefix);
        }
    });

    auto* numberControl = new QWidget;
    auto* numberLine = new QHBoxLayout(numberControl);
    numberLine->setContentsMargins(0, 0, 0, 0);
    numberLine->setSpacing(8);
    m_reset = new PreferencesSymbolButton(QStringLiteral("arrow.counterclockwise"),
                                          tr("Start over at 1"), numberControl);
    m_number = new PreferencesField(numberWidth, OrlinFont::support, numberControl);
    m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_number->setAccessibleName(tr("Next number"));
    m_number->setText(QString::number(m_model.nextNumber()));
    numberLine->addWidget(m_reset);
    numberLine->addWidget(m_number);
    auto* numberRow = new PreferencesRow(tr("Next number"), std::nullopt, true, numberControl);
    group->addRow(numberRow);
    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_model.setNextNumber(1); });
    // Return can trigger both signals. Committing twice is harmless, because the second commit
    // parses the text the first one wrote.
    connect(m_number, &QLineEdit::editingFinished, this, [this] { commitNumber(); });
    connect(m_number, &QLineEdit::returnPressed, this, [this] { commitNumber(); });
    connect(&m_model, &PreferencesStore::nextNumberChanged, this, [this](quint64 number) {
        // The field is not overwritten while it has focus, so an unfinished entry is kept until it
        // is committed.
        if (!m_number->hasFocus()) {
            m_number->setText(QString::number(number));
        }
        // The reset button appears only from 2 upward, when there is something to start over from.
        m_reset->setVisible(number >= 2);
    });
    m_reset->setVisible(m_model.nextNumber() >= 2);

    m_note = new PreferencesNote(QString());
    group->addRow(m_note);
    // The preview depends on the prefix, the next number and the format, so it is refreshed on
    // each of those signals.
    const auto refreshNote = [this] {
        m_note->setText(tr("Next file: %1").arg(m_model.nextFilePreview()));
    };
    connect(&m_model, &PreferencesStore::prefixChanged, this, refreshNote);
    connect(&m_model, &PreferencesStore::nextNumberChanged, this, refreshNote);
    connect(&m_model, &PreferencesStore::formatChanged, this, refreshNote);
    refreshNote();

    // These rows are shown only while names are numbered; the numberedChanged handler hides or
    // shows them again.
    m_numbering = {prefixRow, numberRow, m_note};
    refreshNumbering();
    addContent(group);
    m_groups << group;
}

void PreferencesView::buildRecording() {
    auto* group = new PreferencesGroup(tr("Recording options"));
    m_microphone = new PreferencesMenuButton(labelLimit);
    m_microphone->setAccessibleName(tr("Microphone"));
    m_microphone->setMenu(new QMenu(m_microphone));
    group->addRow(new PreferencesRow(tr("Microphone"), std::nullopt, true, m_microphone));
    // The device list is read fresh each time the menu opens, so newly connected inputs appear
    // without reopening the page.
    connect(m_microphone->menu(), &QMenu::aboutToShow, this, [this] {
        refreshDevices();
        rebuildMicrophoneMenu();
    });
    connect(&AudioInputDevices::changes(), &AudioInputDeviceChanges::changed, this, [this] {
        refreshDevices();
        // The menu is rebuilt only while it is open; otherwise it is rebuilt when it next opens.
        if (m_microphone->menu()->isVisible()) {
            rebuildMicrophoneMenu();
        }
    });
    connect(&m_model, &PreferencesStore::microphoneChanged, this,
            [this] { refreshMicrophoneLabel(); });
    connect(&m_model, &PreferencesStore::selectedMicrophoneIDChanged, this,
            [this] { refreshMicrophoneLabel(); });
    refreshDevices();

    m_showClicks = new PreferencesToggleRow(tr("Show clicks"), std::nullopt, m_model.showClicks());
    group->addRow(m_showClicks);
    connect(m_showClicks, &PreferencesToggleRow::toggled, this,
            [this](bool on) { m_model.setShowClicks(on); });
    connect(&m_model, &PreferencesStore::showClicksChanged, m_showClicks,
            &PreferencesToggleRow::setOn);

    // The choices are the four values the store reads back, each shown with its own label and
    // "None" for 0.
    m_countdown =
        new PreferencesChoiceMenu(tr("Countdown"), {qint64(0), qint64(3), qint64(5), qint64(10)},
                                  m_model.countdown(), [](const QVariant& value) {
                                      switch (value.toLongLong()) {
                                      case 3:
                                          return tr("3 seconds");
                                      case 5:
                                          return tr("5 seconds");
                                      case 10:
                                          return tr("10 seconds");
                                      default:
                                          return tr("None");
                                      }
                                  });
    group->addRow(new PreferencesRow(tr("Countdown"), std::nullopt, true, m_countdown));
    connect(m_countdown, &ChoiceMenu::selectionChanged, this, [this](const QVariant& value) {
        if (!m_writing) {
            m_model.setCountdown(value.toLongLong());
        }
    });
    connect(&m_model, &PreferencesStore::countdownChanged, this, [this](qint64 seconds) {
        m_writing = true;
        m_countdown->setSelection(seconds);
        m_writing = false;
    });
    addContent(group);
    m_groups << group;
}

void PreferencesView::refreshFolder() {
    // Reached only from the connections made when a location exists, so the dereference assumes a
    // non-null location.
    const SaveLocation& location = *m_model.location();
    m_folder->setLabel(location.displayName());
    m_folder->setAccessibleDescription(location.displayName());
    m_folder->setToolTip(plainToolTip(folderPath(location)));
    rebuildFolderMenu();
}

void PreferencesView::rebuildFolderMenu() {
    SaveLocation* location = m_model.location();
    QMenu* menu = m_folder->menu();
    menu->clear();
    // The menu is rebuilt from scratch, and clear() also removes the old actions along with their
    // connections.
    connect(menu->addAction(tr("Show in Files")), &QAction::triggered, location,
            &SaveLocation::openFolder);
    connect(menu->addAction(tr("Change…")), &QAction::triggered, this, [this, location] {
        // The dialog starts at the current folder, and the store's save location gets the chosen
        // folder only if the chooser returns one.
        if (const auto chosen = m_chooseFolder(window(), location->folderURL())) {
            location->useChosenFolder(*chosen);
        }
    });
    if (!location->isDefault()) {
        connect(menu->addAction(tr("Back to Pictures › Screenshots")), &QAction::triggered,
                location, &SaveLocation::resetToDefault);
    }
}

std::optional<AudioInputDevice> PreferencesView::selectedDevice() const {
    const QString& id = m_model.selectedMicrophoneID();
    // Matches the stored id against the current device list. The system default and a device that
    // is no longer connected both give none.
    for (const AudioInputDevice& device : m_devices) {
        if (device.id == id) {
            return device;
        }
    }
    return std::nullopt;
}

void PreferencesView::refreshDevices() {
    m_devices = AudioInputDevices::devices();
    refreshMicrophoneLabel();
}

void PreferencesView::refreshMicrophoneLabel() {
    QString label;
    // Order matters: off shows "No microphone" whatever id is stored, and a stored device that is
    // no longer connected shows as "System default".
    if (!m_model.microphone()) {
        label = tr("No microphone");
    } else if (const auto device = selectedDevice()) {
        label = device->name;
    } else {
        label = tr("System default");
    }
    m_microphone->setLabel(label);
    m_microphone->setAccessibleDescription(label);
    m_microphone->setToolTip(plainToolTip(label));
}

void PreferencesView::rebuildMicrophoneMenu() {
    QMenu* menu = m_microphone->menu();
    menu->clear();
    // The group makes the checkable items exclusive, so only one entry is ever checked.
    auto* group = new QActionGroup(menu);
    // Takes the menu and group by reference; it is used only while this function builds the menu.
    const auto item = [&](const QString& title, bool marked, std::function<void()> choose) {
        QAction* action = menu->addAction(literal(title));
        action->setCheckable(true);
        action->setChecked(marked);
        group->addAction(action);
        connect(action, &QAction::triggered, this, std::move(choose));
    };
    const bool on = m_model.microphone();
    const std::optional<AudioInputDevice> selected = selectedDevice();
    item(tr("No microphone"), !on, [this] { m_model.setMicrophone(false); });
    menu->addSeparator();
    item(tr("System default"), on && !selected, [this] {
        // The id is set before the switch, so when microphoneChanged updates the label the
        // selected input is already right. The recording handler runs twice, once per setter.
        m_model.setSelectedMicrophoneID(QString());
        m_model.setMicrophone(true);
    });
    for (const AudioInputDevice& device : m_devices) {
        // The device id is copied into the lambda, because m_devices can be replaced before the
        // item is chosen.
        item(device.name, on && selected && selected->id == device.id, [this, id = device.id] {
            m_model.setSelectedMicrophoneID(id);
            m_model.setMicrophone(true);
        });
    }
}

void PreferencesView::refreshNumbering() {
    for (QWidget* row : m_numbering) {
        // Reads the store directly, so the rows follow the numbered setting whichever way it
        // changed.
        row->setVisible(m_model.numbered());
    }
}

void PreferencesView::commitNumber() {
    // Text that does not parse leaves the store unchanged; "0" is stored as 1.
    if (const auto number = parseNextNumber(m_number->text())) {
        m_model.setNextNumber(*number);
    }
    // Text that was not taken gives way to the stored number again.
    m_number->setText(QString::number(m_model.nextNumber()));
}

void PreferencesView::refreshEnabled() {
    // A busy test without isBusy counts as never busy.
    const bool busy = m_busy.isBusy && m_busy.isBusy();
    for (PreferencesGroup* group : m_groups) {
        group->setEnabled(!busy);
    }
}

void PreferencesView::showEvent(QShowEvent* event) {
    PreferencesLayout::showEvent(event);
    // Devices and the busy state may have changed while the page was hidden, so both are read
    // again each time it shows.
    refreshDevices();
    refreshEnabled();
}

} // namespace vimble
