/*
 * Drives a snapshot run. It marks the model as a snapshot and applies the option flags. Then it
 * either shows the menu or the welcome live, schedules a preferences export, or builds one screen
 * and exports it as a PNG. exportedScreen checks the screen flags in a fixed order, takes the
 * first that matches and falls back to the menu panel. A screen that needs a model keeps it alive
 * through a Keeper parented to the view. Frame gives screens a fixed or content-derived size with
 * padding. Each export path ends in quitAfterExport, told whether it failed.
 */
#include "Vimble/SnapshotWindow.h"

#include "Vimble/AppModel.h"
#include "Vimble/CaptureActionRow.h"
#include "Vimble/CaptureSessionControl.h"
#include "Vimble/CaptureShortcutButton.h"
#include "Vimble/PreviewExporter.h"
#include "Vimble/SnapshotOptions.h"
#include "Vimble/SnapshotSamples.h"
#include "Vimble/VimbleApp.h"

#include "OrlinUI/Cards.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinPanel.h"
#include "OrlinUI/OrlinSnapshot.h"
#include "VimbleCapture/RecordingSelectionBar.h"
#include "VimbleCapture/RecordingSelectionOptions.h"
#include "VimbleCapture/SelectionPreview.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleEditor/AnnotationEditorView.h"
#include "VimblePlatform/VimbleLayout.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/PreferencesView.h"
#include "VimbleRecording/RecordingControlsView.h"
#include "VimbleShortcuts/ShortcutEditor.h"

#include <QApplication>
#include <QGridLayout>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace vimble::SnapshotWindow {
namespace {

// The option names passed here are ASCII literals, converted with fromLatin1.
bool has(const char* option) {
    return OrlinSnapshot::hasArgument(QString::fromLatin1(option));
}

// Light unless --snapshot-dark is given. Used for the shelf cards' colours.
ColorScheme exportScheme() {
    return has("--snapshot-dark") ? ColorScheme::dark : ColorScheme::light;
}

TextSize textSize() {
    return has("--snapshot-large-text") ? TextSize::accessibility5 : TextSize::large;
}

// A screen in a frame of a fixed width and height (each its content's when not given), padded
// on all edges: centred, or filling it (a page that scrolls when lower than it would be).
class Frame : public QWidget {
public:
    // The grid layout reparents the content, so the frame owns it.
    Frame(QWidget* content, std::optional<int> width, std::optional<int> height, int padding = 0,
          Qt::Alignment alignment = Qt::AlignCenter)
        : m_content(content)
        , m_width(width)
        , m_height(height)
        , m_padding(padding) {
        auto* layout = new QGridLayout(this);
        layout->setContentsMargins(padding, padding, padding, padding);
        layout->addWidget(content, 0, 0, alignment);
    }

    // A missing width or height falls back to the content's hint plus padding on both sides. For
    // example, content 300 wide with padding 8 gives 316.
    [[nodiscard]] QSize sizeHint() const override {
        const QSize inner = m_content->sizeHint();
        return {m_width.value_or(inner.width() + 2 * m_padding),
                m_height.value_or(inner.height() + 2 * m_padding)};
    }

private:
    QWidget* m_content;
    std::optional<int> m_width;
    std::optional<int> m_height;
    int m_padding;
};

// Owns what a screen stands on (a model and its defaults) for as long as the screen.
template <typename T>
class Keeper : public QObject {
public:
    // Parented to owner, so Qt deletes the keeper, and whatever it holds, together with the owner.
    Keeper(T kept, QObject* owner)
        : QObject(owner)
        , m_kept(std::move(kept)) {}

private:
    T m_kept;
};

SelectionPreview::Mode selectionMode() {
    // A missing or unknown raw value falls back to drag mode.
    return fromRawValue<SelectionPreview::Mode>(SnapshotOptions::selectionMode())
        .value_or(SelectionPreview::Mode::drag);
}

SelectionPreview::Backdrop selectionBackdrop() {
    // A missing or unknown raw value falls back to the sample backdrop.
    return fromRawValue<SelectionPreview::Backdrop>(SnapshotOptions::backdrop())
        .value_or(SelectionPreview::Backdrop::sample);
}

// Getting Started opens the welcome in a preview too; Preferences only closes the panel.
std::unique_ptr<QWidget> menuPanel(AppModel& model) {
    // presentWelcome may be absent from the dependencies. In that case the guide entry does
    // nothing.
    auto showGuide = [&model] {
        if (model.dependencies().presentWelcome) {
            model.dependencies().presentWelcome(model);
        }
    };
    // makePanel is given no parent, so the unique_ptr takes the returned panel.
    return std::unique_ptr<QWidget>(VimbleApp::makePanel(model, std::move(showGuide), [] {}));
}

// The sample card's width. The frame adds actionRowPadding on both sides, so 336 + 2 × 8 = 352.
constexpr int actionRowWidth = 336;
constexpr int actionRowPadding = 8;

// One row of the menu's action card, under the pointer, with the sample key caps.
QWidget* sampleActionRow() {
    auto* card = new PanelCard(8);
    card->setFixedWidth(actionRowWidth);
    auto keys = SnapshotSamples::sampleShortcutButton(SnapshotOptions::actionRowShortcut());
    // A row for the screen action with its menu symbol and a click that does nothing. The key caps
    // are released from their unique_ptr into it.
    card->addWidget(new CaptureActionRow(
        actionTitle(CaptureAction::screen),
        QString::fromLatin1(captureActionInfo(CaptureAction::screen).menu.symbol), false, true,
        [] {}, keys.release()));
    return card;
}

using Screen = Result<std::unique_ptr<QWidget>, PreviewExportFailure>;

// The first screen whose option is given, in the driver's order; the menu panel otherwise.
Screen exportedScreen(AppModel& model, bool& windowed, QSize& windowSize) {
    // The order of these checks decides which screen wins when several flags are given: welcome,
    // shortcut, action row, editor, selection, recording options, recording, then shelf.
    if (has("--snapshot-welcome")) {
        auto view = SnapshotSamples::sampleWelcomeView();
        const auto height = SnapshotOptions::welcomeHeight();
        if (!height) {
            // With no height given, the welcome is exported at its own size.
            return view;
        }
        // Out-of-range heights reach the export, which refuses them as a size.
        const int framed = std::isfinite(*height) && std::abs(*height) < 1e6
                               ? static_cast<int>(std::lround(*height))
                               : -1;
        // The width is left to the view and the alignment is empty, so the view fills the frame
        // instead of being centred in it.
        return std::unique_ptr<QWidget>(
            std::make_unique<Frame>(view.release(), std::nullopt, framed, 0, Qt::Alignment()));
    }
    if (has("--snapshot-shortcut")) {
        return std::unique_ptr<QWidget>(std::make_unique<ShortcutEditor>(
            VimbleLayout::brand(), CaptureAction::screen, model.shortcuts()));
    }
    if (has("--snapshot-action-row")) {
        return std::unique_ptr<QWidget>(
            std::make_unique<Frame>(sampleActionRow(), actionRowWidth + 2 * actionRowPadding,
                                    std::nullopt, actionRowPadding));
    }
    if (has("--snapshot-editor")) {
        auto sample = SnapshotSamples::sampleEditorModel();
        // A failed sample ends the search with its error.
        if (!sample) {
            return failure(sample.error());
        }
        // The reference is taken before the sample moves. It stays valid because the model lives
        // behind a unique_ptr.
        AnnotationEditorModel& editor = *sample.value().model;
        auto view = std::make_unique<AnnotationEditorView>(
            editor, [] {}, [] {});
        // Parented to the view, so the model and defaults the view refers to live exactly as long
        // as the view.
        new Keeper<SnapshotSamples::SampleEditor>(std::move(sample.value()), view.get());
        // Only the editor asks for a window, with its size taken from SnapshotOptions.
        windowed = true;
        windowSize = SnapshotOptions::editorSize();
        return std::unique_ptr<QWidget>(std::move(view));
    }
    if (has("--snapshot-selection") || has("--snapshot-windows")) {
        auto* preview = new SelectionPreview(selectionMode(), SnapshotOptions::pointer(),
                                             has("--snapshot-large-text"), selectionBackdrop());
        // Fixed at the canvas size, and the frame is given the same size, so the exported size
        // does not depend on the preview's own hint.
        preview->setFixedSize(SelectionPreview::canvasSize);
        return std::unique_ptr<QWidget>(std::make_unique<Frame>(
            preview, SelectionPreview::canvasSize.width(), SelectionPreview::canvasSize.height()));
    }
    if (has("--snapshot-recording-options")) {
        auto options = std::make_shared<RecordingSelectionOptions>(true, true, 3, QString(),
                                                                   RecordingCaptureMode::area);
        RecordingSelectionBar::Callbacks callbacks;
        // All callbacks are no-ops, so moving, continuing or cancelling the bar does nothing.
        callbacks.onMove = [](double, double) {};
        callbacks.onContinue = [](RecordingCaptureMode) {};
        callbacks.onCancel = [] {};
        auto* bar = new RecordingSelectionBar(std::move(options), 440, std::move(callbacks));
        return std::unique_ptr<QWidget>(
            std::make_unique<Frame>(bar, std::nullopt, std::nullopt, 8));
    }
    // Without a recorder in the dependencies, the search falls through to the shelf flag.
    if (has("--snapshot-recording") && model.dependencies().recording) {
        // The controller is idle: a snapshot run records nothing.
        return std::unique_ptr<QWidget>(
            std::make_unique<RecordingControlsView>(*model.dependencies().recording));
    }
    if (has("--snapshot-shelf")) {
        return std::unique_ptr<QWidget>(std::make_unique<SnapshotSamples::ShelfPreview>(
            SnapshotOptions::shelfCount(), exportScheme()));
    }
    // Reached when no screen flag matched.
    return menuPanel(model);
}

void exportPreferencesSnapshot(AppModel& model, const QString& fileName) {
    PreferencesBusyTest busy;
    // isBusy rereads the flag on every call. watch never connects anything, so the view is never
    // told of a change.
    busy.isBusy = [] { return has("--snapshot-busy"); };
    busy.watch = [](QObject*, std::function<void()>) {};
    auto view = std::make_unique<PreferencesView>(model.preferences(), std::move(busy),
                                                  *model.dependencies().loginItem);
    Environment::setTextSize(view.get(), textSize());
    // The view moves into the exporter.
    auto exported = PreviewExporter::exportPreview(std::move(view), fileName);
    if (exported) {
        PreviewExporter::reportExport(exported.value());
    } else {
        // Standard output carries only PNG bytes with "--snapshot-stdout": the failure goes to
        // standard error, and the run fails.
        std::fputs(("Preview failed: " + describe(exported.error()).toUtf8() + '\n').constData(),
                   stderr);
        std::fflush(stderr);
    }
    // Asks to quit with failure when the export failed, after the message has gone to standard
    // error.
    PreviewExporter::quitAfterExport(!exported);
}

} // namespace

void runSnapshotMode(AppModel& model) {
    if (!OrlinSnapshot::isActive()) {
        return;
    }
    // Both flags are set before any screen is built, so every screen below sees a snapshot model
    // and a preview session.
    model.setSnapshot(true);
    model.sessions().setPreview(true);

    if (has("--snapshot-expanded")) {
        // Turns on numbering and the microphone in the preferences store before any screen reads
        // them.
        model.preferences().setNumbered(true);
        model.preferences().setMicrophone(true);
    }

    // The dark palette is applied only to exports. A live presentation keeps the application's
    // palette.
    if (has("--snapshot-dark") && has("--snapshot-file")) {
        QApplication::setPalette(PreviewExporter::darkPalette());
    }

    const auto fileName = OrlinSnapshot::argumentValue(QStringLiteral("--snapshot-file"));
    if (has("--snapshot-preferences") && fileName) {
        // Deferred with a zero-delay timer until the event loop turns, and the function returns at
        // once. The file name is copied into the lambda because fileName is local.
        QTimer::singleShot(0, &model,
                           [&model, name = *fileName] { exportPreferencesSnapshot(model, name); });
        return;
    }

    // Without a file, only the menu or the welcome can be shown live. Any other flag shows
    // nothing.
    if (!has("--snapshot-file")) {
        if (has("--snapshot-menu")) {
            OrlinSnapshot::show(menuPanel(model), VimbleLayout::brand().name(),
                                OrlinSnapshot::Surface::menu);
        } else if (has("--snapshot-welcome")) {
            OrlinSnapshot::show(SnapshotSamples::sampleWelcomeView(), VimbleLayout::brand().name(),
                                OrlinSnapshot::Surface::welcome);
        }
        return;
    }

    bool windowed = false;
    QSize windowSize = PreviewExporter::defaultWindowSize;
    // Starts as invalidFilename, which stands when --snapshot-file has no value.
    Result<QString, PreviewExportFailure> exported =
        failure(PreviewExportFailure(PreviewExportError::invalidFilename));
    if (fileName) {
        auto screen = exportedScreen(model, windowed, windowSize);
        if (screen) {
            exported = PreviewExporter::exportPreview(std::move(screen.value()), *fileName,
                                                      windowed, windowSize);
        } else {
            // A screen that failed to build is reported the same way as a failed export.
            exported = failure(screen.error());
        }
    }
    if (exported) {
        PreviewExporter::reportExport(exported.value());
    } else {
        PreviewExporter::reportFailure();
    }
    PreviewExporter::quitAfterExport(!exported);
}

} // namespace vimble::SnapshotWindow
