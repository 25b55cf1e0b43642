// The kit's one-page welcome: a permission row and the whole page with sample rows.

#include "RenderPieces.h"

#include "OrlinUI/LoginItem.h"
#include "OrlinUI/PermissionRow.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/WelcomeLayout.h"
#include "VimblePlatform/VimbleLayout.h"

#include <QVBoxLayout>

#include <memory>

namespace vimble::devtool {
namespace {

// Returns a new, unparented "Screen Recording" row whose button does nothing. The caller or the
// layout it is added to takes ownership.
PermissionRow* sampleRow(int number, bool granted, bool optional, const QColor& color) {
    return new PermissionRow(number, granted, optional, QStringLiteral("Screen Recording"),
                             QStringLiteral("Needed to capture what is on your screen."),
                             QStringLiteral("Allow…"), color, [] {});
}

// Each setting is read with a fallback: number falls back to 1 (with bounds 0 and 999 passed), the
// flags fall back to false, and color falls back to the brand color.
const RenderPieceRegistration row{
    {QStringLiteral("permission-row"),
     {QStringLiteral("number"), QStringLiteral("granted"), QStringLiteral("optional"),
      QStringLiteral("color")},
     true,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         return std::unique_ptr<QWidget>(sampleRow(
             s.integer(QStringLiteral("number"), 1, 0, 999),
             s.flag(QStringLiteral("granted"), false), s.flag(QStringLiteral("optional"), false),
             s.color(QStringLiteral("color"), VimbleLayout::brand().color())));
     }}};

// Builds the full page: a column with no margins and 16 px spacing holding two sample rows.
const RenderPieceRegistration page{
    {QStringLiteral("welcome-layout"),
     {QStringLiteral("extra"), QStringLiteral("granted")},
     false,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         const QColor color = VimbleLayout::brand().color();
         auto* rows = new QWidget;
         auto* column = new QVBoxLayout(rows);
         column->setContentsMargins(0, 0, 0, 0);
         column->setSpacing(16);
         // The first row's granted state comes from the granted setting. The second row is always
         // an optional, ungranted Microphone row.
         column->addWidget(sampleRow(1, s.flag(QStringLiteral("granted"), false), false, color));
         column->addWidget(new PermissionRow(
             2, false, true, QStringLiteral("Microphone"),
             QStringLiteral("Records your voice with a recording, when you choose it."),
             QStringLiteral("Allow…"), color, [] {}));
         // The extra text is created only when the extra setting is true; otherwise nullptr is
         // passed to the layout.
         QWidget* extra = nullptr;
         if (s.flag(QStringLiteral("extra"), false)) {
             extra = new RoleText(QStringLiteral("Two steps and you are ready."), OrlinFont::detail,
                                  PlatformColors::primary());
         }
         // The switch shows this machine's autostart entry; the page keeps the item.
         std::unique_ptr<LoginItem> login = LoginItem::overAutostart();
         // The rows widget is added to the page's constructor arguments; login is passed by
         // reference, so it has to stay alive as long as the page.
         auto page = std::make_unique<WelcomeLayout>(
             VimbleLayout::brand(), QStringLiteral("Welcome to Vimble"),
             QStringLiteral("Small files, clear annotations and recordings with pause."),
             QStringLiteral("Captures stay in the folder you choose"), QStringLiteral("folder"),
             [] {}, extra, rows, *login);
         // Ownership moves to the page only after the page has been built, so if construction
         // throws, the unique_ptr still frees the item. After that, the item is deleted with the
         // page.
         login.release()->setParent(page.get());
         return page;
     }}};

} // namespace
} // namespace vimble::devtool
