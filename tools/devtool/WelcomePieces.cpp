// The guided welcome kit's render pieces: buttons, step rows and the page.

#include "RenderPieces.h"

#include "OrlinUI/KeyCaps.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/WelcomeSteps.h"
#include "OrlinUI/WelcomeStepsLayout.h"
#include "VimblePlatform/VimbleLayout.h"

#include <QVBoxLayout>

namespace vimble::devtool {
namespace {

WelcomeStepState stateSetting(const RenderSettings& s) {
    const QString state =
        s.choice(QStringLiteral("state"),
                 {QStringLiteral("todo"), QStringLiteral("done"), QStringLiteral("attention")});
    return state == QLatin1String("done")        ? WelcomeStepState::done
           : state == QLatin1String("attention") ? WelcomeStepState::attention
                                                 : WelcomeStepState::todo;
}

// Returns a raw widget that the caller must own. The row piece wraps it in a unique_ptr, and the
// page hands it to a layout.
WelcomeStepRow* sampleRow(WelcomeStepState state) {
    return new WelcomeStepRow(
        state, VimbleLayout::brand(),
        QStringLiteral("All set! Your screen is ready for its first capture."),
        WelcomeStepsButton{QStringLiteral("Allow capture…"), false, [] {}},
        welcomeDetailText(QStringLiteral(
            "The desktop asks for your permission.\nYour screen is processed only on this "
            "computer.")));
}

const RenderPieceRegistration button{
    {QStringLiteral("welcome-button"),
     {QStringLiteral("title"), QStringLiteral("prominent"), QStringLiteral("disabled"),
      QStringLiteral("brand")},
     false,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         const OrlinBrand& app = VimbleLayout::brand();
         // A copy of the app's brand with only its colour replaced by the "brand" setting.
         const OrlinBrand brand(app.name(), s.color(QStringLiteral("brand"), app.color()),
                                app.connection(), app.darkAccent(), app.lightAccent());
         // Defaults to the title "Continue", enabled and prominent. The click does nothing.
         return std::make_unique<WelcomeButton>(
             WelcomeStepsButton{s.text(QStringLiteral("title"), QStringLiteral("Continue")),
                                s.flag(QStringLiteral("disabled"), false), [] {}},
             brand, s.flag(QStringLiteral("prominent"), true));
     }}};

const RenderPieceRegistration row{{QStringLiteral("welcome-step-row"),
                                   {QStringLiteral("state")},
                                   true,
                                   nullptr,
                                   [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                                       // The only setting, state, picks the row's look. Its text
                                       // is fixed.
                                       return std::unique_ptr<QWidget>(sampleRow(stateSetting(s)));
                                   }}};

const RenderPieceRegistration page{
    {QStringLiteral("welcome-steps"),
     {QStringLiteral("step"), QStringLiteral("count"), QStringLiteral("done"),
      QStringLiteral("label")},
     false,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         WelcomeStepsPage content;
         content.title = QStringLiteral("Your first capture starts here");
         content.lead = QStringLiteral("Small files, clear annotations and recordings with pause.");
         // The step label is built from these two values. For example, step 2 with count 3 gives
         // "Step 2 of 3", and label=false leaves it unset.
         content.step = s.integer(QStringLiteral("step"), 1, -9, 99);
         content.stepCount = s.integer(QStringLiteral("count"), 3, -9, 99);
         if (s.flag(QStringLiteral("label"), true)) {
             content.stepLabel =
                 QStringLiteral("Step %1 of %2").arg(content.step).arg(content.stepCount);
         }
         content.stepTitle = QStringLiteral("Allow screen access");
         content.isStepDone = s.flag(QStringLiteral("done"), false);
         content.privacy = QStringLiteral("Captures stay in the folder you choose");
         content.privacySymbol = QStringLiteral("folder");
         content.skip = WelcomeStepsButton{QStringLiteral("Start without setup"), false, [] {}};
         // Back appears only from step 2 on, so step 1 or any lower value has no Back button.
         if (content.step > 1) {
             content.back = WelcomeStepsButton{QStringLiteral("Back"), false, [] {}};
         }
         content.primary = WelcomeStepsButton{QStringLiteral("Continue"), false, [] {}};
         // The card owns the sample row through its layout and is passed on to the page layout.
         auto* card = new QWidget;
         auto* column = new QVBoxLayout(card);
         column->setContentsMargins(0, 0, 0, 0);
         column->addWidget(
             sampleRow(content.isStepDone ? WelcomeStepState::done : WelcomeStepState::todo));
         return std::make_unique<WelcomeStepsLayout>(VimbleLayout::brand(), content, card,
                                                     FixedWindowSizeReport());
     }}};

} // namespace
} // namespace vimble::devtool
