// The app's guided welcome page over sample values, at its own height or in a lower window.

#include "RenderPieces.h"

#include "OrlinUI/WelcomeStepsLayout.h"
#include "Vimble/GuidedWelcomeView.h"

#include <QVBoxLayout>

namespace vimble::devtool {
namespace {

// The page in a window of a given height; 0 takes the page's own.
class WelcomeWindowSample : public QWidget {
public:
    // The layout parents the view to this widget and places it edge to edge with no margins.
    WelcomeWindowSample(GuidedWelcomeView* view, int height)
        : m_view(view)
        , m_height(height) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }

    // The width is always pageWidth. The height is the smaller of the requested height and the
    // page's own height at that width. For example, with an own height of 900, a height of 600
    // gives 600 and a height of 1200 gives 900.
    [[nodiscard]] QSize sizeHint() const override {
        const int own = m_view->heightForWidth(WelcomeStepsLayout::pageWidth);
        return {WelcomeStepsLayout::pageWidth, m_height > 0 ? std::min(m_height, own) : own};
    }

private:
    GuidedWelcomeView* m_view;
    int m_height;
};

// Maps each render setting onto one field of the page's inputs, falling back to the default given
// in each call.
GuidedWelcomeInputs sampleInputs(const RenderSettings& s) {
    GuidedWelcomeInputs inputs;
    // The 1-based step setting becomes the zero-based WelcomeStep by subtracting one, so step 1 is
    // the first enumerator.
    inputs.flow.step = static_cast<WelcomeStep>(s.integer(QStringLiteral("step"), 1, 1, 3) - 1);
    inputs.screenAccess = s.flag(QStringLiteral("access"), true);
    inputs.loginEnabled = s.flag(QStringLiteral("login"), false);
    if (s.flag(QStringLiteral("window-key"), false)) {
        inputs.shortcutMap.assign(CaptureShortcut(22, 0x300), CaptureAction::window);
    }
    const QString held =
        s.choice(QStringLiteral("held"), {QStringLiteral("all"), QStringLiteral("some"),
                                          QStringLiteral("none"), QStringLiteral("unknown")});
    // all, or an unset choice, marks every action that has a default shortcut as conflicting. some
    // marks only area. none and unknown leave no conflicts, and unknown also clears
    // systemShortcutsKnown.
    if (held == QLatin1String("all") || held.isEmpty()) {
        inputs.systemConflicts = actionsWithDefaultShortcut();
    } else if (held == QLatin1String("some")) {
        inputs.systemConflicts = {CaptureAction::area};
    }
    inputs.systemShortcutsKnown = held != QLatin1String("unknown");
    inputs.keyboardSettingsFound = s.flag(QStringLiteral("settings"), true);
    const QString folder =
        s.choice(QStringLiteral("folder"),
                 {QStringLiteral("default"), QStringLiteral("chosen"), QStringLiteral("long")});
    // An unset folder choice counts as the default folder.
    inputs.isDefaultFolder = folder == QLatin1String("default") || folder.isEmpty();
    // long repeats one segment four times to give a very long path. chosen and default give short
    // fixed paths.
    inputs.folderPath = folder == QLatin1String("long")
                            ? QStringLiteral("/home/ada/Documents/Projects/") +
                                  QStringLiteral("Quarterly reports and drafts/").repeated(4) +
                                  QStringLiteral("Screenshots")
                        : folder == QLatin1String("chosen")
                            ? QStringLiteral("/home/ada/Documents/Captures")
                            : QStringLiteral("/home/ada/Pictures/Screenshots");
    // The error flag sets a fixed folder error message.
    if (s.flag(QStringLiteral("error"), false)) {
        inputs.folderError =
            QStringLiteral("Could not keep access to this folder. Choose it again.");
    }
    return inputs;
}

const RenderPieceRegistration welcome{
    {QStringLiteral("guided-welcome"),
     {QStringLiteral("step"), QStringLiteral("access"), QStringLiteral("held"),
      QStringLiteral("window-key"), QStringLiteral("settings"), QStringLiteral("folder"),
      QStringLiteral("error"), QStringLiteral("login"), QStringLiteral("height")},
     false,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         // The view is created without a parent, and WelcomeWindowSample's layout then takes it
         // over. A height of 0, the default, keeps the page's own height.
         auto* view = new GuidedWelcomeView(sampleInputs(s), FixedWindowSizeReport());
         return std::make_unique<WelcomeWindowSample>(
             view, s.integer(QStringLiteral("height"), 0, 0, 4000));
     }}};

} // namespace
} // namespace vimble::devtool
