/*
 * Catalogues the pieces the render command can draw, along with the RenderSettings readers their
 * factories use. Each entry pairs a name and the setting names it accepts with a flag, an optional
 * predicate and a factory that builds the widget from RenderSettings. The readers never stop a
 * build: a missing setting gives the fallback, and a bad one records a message through reject and
 * also gives the fallback, so callers must check errors() after make. Stage widgets here implement
 * LayoutParts to report named rectangles, which partsOf returns for any widget that does.
 * renderPieces joins the built-in entries with those appended by RenderPieceRegistration into one
 * list, fixed at its first call.
 */
#include "RenderPieces.h"

#include "SamplePanel.h"

#include "OrlinUI/AppIcon.h"
#include "OrlinUI/BorderedButton.h"
#include "OrlinUI/BrandBackground.h"
#include "OrlinUI/BrandFocus.h"
#include "OrlinUI/Cards.h"
#include "OrlinUI/ChoiceMenu.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/InlineNotice.h"
#include "OrlinUI/KeyCapLabels.h"
#include "OrlinUI/KeyCaps.h"
#include "OrlinUI/LoginItem.h"
#include "OrlinUI/NoticeCard.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/OrlinPanel.h"
#include "OrlinUI/PanelActionRow.h"
#include "OrlinUI/PanelShortcutKeys.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/PrivacyLine.h"
#include "OrlinUI/Rows.h"
#include "OrlinUI/SampleUpdateNotifier.h"
#include "OrlinUI/Symbols.h"
#include "OrlinUI/UpdateCard.h"
#include "Platform/HotKeys/HotKeyDispatching.h"
#include "Platform/Login/FakeLoginItemService.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimbleCore/CaptureShortcut.h"
#include "VimblePlatform/VimbleLayout.h"
#include "VimbleShortcuts/CaptureShortcuts.h"
#include "VimbleShortcuts/ShortcutEditor.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace vimble::devtool {
namespace {

// The app's brand.
const QColor brandColor = QColor::fromRgbF(0.408f, 0.251f, 0.91f);

// Used by privacy-line. The name and both colors are fixed; only the connection varies with the
// setting.
OrlinBrand appBrand(OrlinBrand::Connection connection) {
    return OrlinBrand(QStringLiteral("Vimble"), brandColor, connection, QColor(132, 96, 245));
}

// The text roles, one line each, named by the role.
class RolesSheet : public QWidget, public LayoutParts {
public:
    RolesSheet() {
        int y = 0;
        for (OrlinFont role : OrlinFonts::allCases()) {
            const QFontMetricsF metrics(OrlinFonts::font(role));
            const QString name = OrlinFonts::rawValue(role);
            const QSizeF size(std::ceil(metrics.horizontalAdvance(name)),
                              std::ceil(metrics.height()));
            m_lines.append({name, QRectF(QPointF(0, y), size)});
            y += static_cast<int>(size.height()) + 4;
        }
    }

    QSize sizeHint() const override {
        // Starting from a null rectangle, the union begins as the first line's and then grows,
        // giving the widest name by the bottom of the last line.
        QRectF all;
        for (const LayoutPart& line : m_lines) {
            all |= line.rect;
        }
        return all.size().toSize();
    }

    QList<LayoutPart> layoutParts() const override { return m_lines; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(PlatformColors::primary().in(Environment::colorScheme(this)));
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            // The font is taken by index, so this relies on m_lines having been built in the same
            // allCases order.
            painter.setFont(OrlinFonts::font(OrlinFonts::allCases()[i]));
            painter.drawText(m_lines[i].rect, Qt::AlignLeft | Qt::AlignVCenter, m_lines[i].name);
        }
    }

private:
    QList<LayoutPart> m_lines;
};

// Only the size hint changes, so the background renders at the size asked for rather than at its
// own hint.
class SizedBackground : public BrandBackground {
public:
    SizedBackground(QColor brand, QSize size)
        : BrandBackground(brand)
        , m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// Symbols in a grid of 28-point cells, named by their symbol.
class SymbolSheet : public QWidget, public LayoutParts {
public:
    // Lays out eight columns of 28-point cells, each with a 20-point symbol inset by 4. The name
    // at index 9 lands in column 1, row 1, at 32,32.
    SymbolSheet() {
        const int columns = 8;
        for (qsizetype i = 0; i < Symbols::names().size(); ++i) {
            const int column = static_cast<int>(i % columns);
            const int row = static_cast<int>(i / columns);
            m_cells.append({Symbols::names()[i], QRectF(column * 28 + 4, row * 28 + 4, 20, 20)});
        }
    }
    QSize sizeHint() const override {
        // Rows round up, so 17 symbols need 3 rows and make a 224 by 84 sheet.
        const int rows = static_cast<int>((m_cells.size() + 7) / 8);
        return {8 * 28, rows * 28};
    }
    QList<LayoutPart> layoutParts() const override { return m_cells; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor color = PlatformColors::primary().in(Environment::colorScheme(this));
        for (const LayoutPart& cell : m_cells) {
            Symbols::paint(painter, cell.rect, cell.name, color);
        }
    }

private:
    QList<LayoutPart> m_cells;
};

// A control of a given size with a ring around it, drawn with a margin so the ring shows.
class RingStage : public QWidget, public LayoutParts {
public:
    // The button sits margin points in from the top left, and the stage is the control plus twice
    // the margin each way. A 100x30 control becomes a 116x46 stage, leaving room for the ring.
    RingStage(QSize control, bool on) {
        m_control = new QPushButton(QStringLiteral("Button"), this);
        m_control->setGeometry(QRect(QPoint(margin, margin), control));
        m_ring = new BrandFocusRing(m_control, FocusRingShape::roundedRect(8));
        m_ring->setOn(on);
        m_size = control + QSize(2 * margin, 2 * margin);
    }
    QSize sizeHint() const override { return m_size; }
    QList<LayoutPart> layoutParts() const override {
        QList<LayoutPart> parts{{QStringLiteral("control"), QRectF(m_control->geometry())}};
        // The ring is reported only while it is on, so an off ring lists just the control.
        if (m_ring->isOn()) {
            parts.append({QStringLiteral("ring"), QRectF(m_ring->geometry())});
        }
        return parts;
    }

private:
    static constexpr int margin = 8;
    QPushButton* m_control;
    BrandFocusRing* m_ring;
    QSize m_size;
};

// A plain line of sample text standing in for a card's content.
class SampleLine : public QWidget {
public:
    explicit SampleLine(QString text)
        : m_text(std::move(text)) {
        // A fixed policy keeps card layouts from stretching the line past its text size.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Sized to one line of the widget's current font.
        return QFontMetrics(font()).size(Qt::TextSingleLine, m_text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(PlatformColors::primary().in(Environment::colorScheme(this)));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

// A trailing piece for rows: a small switch-sized or a tall control.
QWidget* sampleTrailing(const QString& kind) {
    // Any kind other than "tall" gets the small 36 by 20 "On" button; rowTrailing passes only
    // small or tall.
    auto* button = new QPushButton(kind == QLatin1String("tall") ? QStringLiteral("Choose…")
                                                                 : QStringLiteral("On"));
    button->setFixedSize(kind == QLatin1String("tall") ? QSize(80, 44) : QSize(36, 20));
    return button;
}

std::unique_ptr<QWidget> fillCard(std::unique_ptr<KitCard> card, const RenderSettings& settings) {
    // Adds between 0 and 20 children, 2 by default, labelled Child 1 onward. An out-of-range count
    // is rejected and 2 are added.
    const int children = settings.integer(QStringLiteral("children"), 2, 0, 20);
    for (int i = 0; i < children; ++i) {
        card->addWidget(new SampleLine(QStringLiteral("Child %1").arg(i + 1)));
    }
    return card;
}

QWidget* rowTrailing(const RenderSettings& settings) {
    // Small by default; "none" gives a null trailing widget.
    const QString kind =
        settings.choice(QStringLiteral("trailing"),
                        {QStringLiteral("small"), QStringLiteral("tall"), QStringLiteral("none")});
    return kind == QLatin1String("none") ? nullptr : sampleTrailing(kind);
}

QStringList keyCapLabels(const RenderSettings& settings) {
    // keys, when given, overrides shortcut, and an empty keys value yields no caps at all.
    if (settings.has(QStringLiteral("keys"))) {
        const QString keys = settings.text(QStringLiteral("keys"), {});
        return keys.isEmpty() ? QStringList() : keys.split(QLatin1Char(','));
    }
    // A shortcut is a decimal key code and hexadecimal modifiers joined by a colon. Base 16
    // accepts a 0x prefix, so the default parses as code 21 with modifiers 0x300.
    const QString shortcut = settings.text(QStringLiteral("shortcut"), QStringLiteral("21:0x300"));
    const QStringList fields = shortcut.split(QLatin1Char(':'));
    bool codeOk = false;
    bool modsOk = false;
    const uint code = fields.value(0).toUInt(&codeOk, 10);
    const uint mods = fields.value(1).toUInt(&modsOk, 16);
    // Any other form is rejected, and no caps are shown.
    if (fields.size() != 2 || !codeOk || !modsOk) {
        settings.reject(QStringLiteral("shortcut"));
        return {};
    }
    return KeyCapLabels::linux(CaptureShortcut(code, mods).displayParts());
}

// The shortcut editor on the popover's surface, over settings of its own.
class ShortcutEditorStage : public QWidget, public LayoutParts {
public:
    // Members are built in declaration order, so m_defaults and m_hotKeys exist before m_settings
    // is constructed from them; the system shortcut reader returns an empty set. Reordering the
    // fields would hand m_settings objects that are not yet built.
    explicit ShortcutEditorStage(CaptureAction action)
        : m_settings(
              m_defaults, nullptr,
              [] { return Result<std::set<SystemShortcut>, SystemShortcutReadError>({}); },
              CaptureShortcuts::factory(m_hotKeys)) {
        m_settings.setEditingAction(action);
        m_editor = new ShortcutEditor(VimbleLayout::brand(), action, m_settings);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_editor);
    }
    // The editor goes before the settings it refers to.
    ~ShortcutEditorStage() override { delete m_editor; }

    QList<LayoutPart> layoutParts() const override { return m_editor->layoutParts(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // Fills the whole stage with the scheme's window color, so the editor is drawn over an
        // opaque surface.
        QPainter(this).fillRect(rect(),
                                PlatformColors::window().in(Environment::colorScheme(this)));
    }

private:
    InMemoryUserDefaults m_defaults;
    DisconnectedHotKeys m_hotKeys;
    ShortcutSettings m_settings;
    ShortcutEditor* m_editor;
};

// Renders show the open-at-login switch off, whatever this machine's autostart folder holds.
LoginItem& renderLoginItem() {
    // Built once, never deleted, and shared by the panel and login-row pieces, so both see the
    // same fake service.
    static LoginItem* item = new LoginItem(std::make_shared<FakeLoginItemService>());
    return *item;
}

// An absent flag gives nullopt, which is distinct from an explicit false; a present but bad value
// is rejected and reads as false.
std::optional<bool> optionalFlag(const RenderSettings& settings, const QString& name) {
    if (!settings.has(name)) {
        return std::nullopt;
    }
    return settings.flag(name, false);
}

QStringList keyList(const RenderSettings& settings) {
    // Defaults to Ctrl, Shift and 4; an empty value gives no keys.
    const QString keys = settings.text(QStringLiteral("keys"), QStringLiteral("Ctrl,Shift,4"));
    return keys.isEmpty() ? QStringList() : keys.split(QLatin1Char(','));
}

std::unique_ptr<QWidget> makeShortcutKeys(const RenderSettings& s) {
    std::optional<QString> placeholder;
    // A placeholder that is present but empty gives an empty placeholder, not none.
    if (s.has(QStringLiteral("placeholder"))) {
        placeholder = s.text(QStringLiteral("placeholder"), {});
    }
    std::optional<PanelShortcutKeys::Editor> editor;
    // The editor is on unless editor=false is set; editing, conflict and disabled below all
    // default to false.
    if (s.flag(QStringLiteral("editor"), true)) {
        editor = PanelShortcutKeys::Editor{QStringLiteral("Capture area"),
                                           QStringLiteral("Records a new shortcut."),
                                           QStringLiteral("Change shortcut"), [] {}};
    }
    return std::make_unique<PanelShortcutKeys>(keyList(s), placeholder, sampleBrand(),
                                               s.flag(QStringLiteral("editing"), false),
                                               s.flag(QStringLiteral("conflict"), false),
                                               s.flag(QStringLiteral("disabled"), false), editor);
}

std::unique_ptr<QWidget> makePanelRow(const RenderSettings& s) {
    PanelActionRow::Options options;
    options.hovered = optionalFlag(s, QStringLiteral("hovered"));
    options.isSuggested = s.flag(QStringLiteral("suggested"), false);
    options.isDisabled = s.flag(QStringLiteral("disabled"), false);
    if (s.has(QStringLiteral("badge"))) {
        options.badge = s.text(QStringLiteral("badge"), {});
    }
    PanelActionRow::Perform perform;
    // perform=false leaves the row without an action.
    if (s.flag(QStringLiteral("perform"), true)) {
        perform = [] {};
    }
    // The keys always show the 21:0x300 shortcut and share the row's disabled state.
    auto* keys = new PanelShortcutKeys(
        KeyCapLabels::linux(CaptureShortcut(21, 0x300).displayParts()), std::nullopt, sampleBrand(),
        false, false, options.isDisabled,
        PanelShortcutKeys::Editor{QStringLiteral("Capture area"), QString(), QString(), [] {}});
    return std::make_unique<PanelActionRow>(QStringLiteral("Capture area"),
                                            QStringLiteral("viewfinder"), sampleBrand(), options,
                                            perform, keys);
}

std::unique_ptr<QWidget> makePanel(const RenderSettings& s) {
    // An unknown status is rejected and falls back to working, the first word.
    const QString statusName = s.choice(QStringLiteral("status"),
                                        {QStringLiteral("working"), QStringLiteral("off"),
                                         QStringLiteral("attention"), QStringLiteral("recording")});
    const PanelStatus status = panelStatusFromRawValue(statusName).value_or(PanelStatus::working);
    OrlinPanel::Options options;
    options.privacy = QStringLiteral("Captures stay on this computer.");
    options.privacySymbol = QStringLiteral("hand.raised");
    options.showGuide = [] {};
    options.showPreferences = [] {};
    if (s.flag(QStringLiteral("footer-action"), false)) {
        options.footerAction = sampleFooterAction([] {});
    }
    options.loginItem = &renderLoginItem();
    options.launchArguments = QStringList();
    const OrlinBrand brand = sampleBrand();
    // The panel counts as active unless the status is off.
    auto panel = std::make_unique<OrlinPanel>(brand, sampleStatus(status), status,
                                              status != PanelStatus::off, options,
                                              samplePanelContent(
                                                  brand, [](int) {}, [](int) {}));
    // The card shows with the sample's offer.
    Environment::setUpdateNotifier(panel.get(), new SampleUpdateNotifier(panel.get()));
    return panel;
}

} // namespace

// A setting given with an empty value returns that empty value, not the fallback.
QString RenderSettings::text(const QString& name, const QString& fallback) const {
    return m_values.value(name, fallback);
}

void RenderSettings::reject(const QString& name) const {
    // Called from the const readers to append a message to m_errors; for example, a size of 0x5
    // records "bad value for size: 0x5".
    m_errors << QStringLiteral("bad value for %1: %2").arg(name, m_values.value(name));
}

// Bounds are inclusive. A size of 2000 with a maximum of 1024 is rejected, and the fallback is
// returned.
int RenderSettings::integer(const QString& name, int fallback, int minimum, int maximum) const {
    if (!has(name)) {
        return fallback;
    }
    bool ok = false;
    const int value = m_values.value(name).toInt(&ok);
    if (!ok || value < minimum || value > maximum) {
        reject(name);
        return fallback;
    }
    return value;
}

// Only true, 1, false and 0 are understood; "yes" is rejected and the fallback is returned.
bool RenderSettings::flag(const QString& name, bool fallback) const {
    if (!has(name)) {
        return fallback;
    }
    const QString value = m_values.value(name);
    if (value == QLatin1String("true") || value == QLatin1String("1")) {
        return true;
    }
    if (value == QLatin1String("false") || value == QLatin1String("0")) {
        return false;
    }
    reject(name);
    return fallback;
}

// Expects WIDTHxHEIGHT with a lowercase x, each from 1 to 4096. "100x30" gives 100 by 30, while
// "100X30" splits into a single field and is rejected.
QSize RenderSettings::size(const QString& name, QSize fallback) const {
    if (!has(name)) {
        return fallback;
    }
    const QStringList fields = m_values.value(name).split(QLatin1Char('x'));
    bool wOk = false;
    bool hOk = false;
    const int w = fields.value(0).toInt(&wOk);
    const int h = fields.value(1).toInt(&hOk);
    if (fields.size() != 2 || !wOk || !hOk || w < 1 || h < 1 || w > 4096 || h > 4096) {
        reject(name);
        return fallback;
    }
    return {w, h};
}

QColor RenderSettings::color(const QString& name, const QColor& fallback) const {
    if (!has(name)) {
        return fallback;
    }
    const QString value = m_values.value(name);
    bool ok = false;
    // Exactly six characters, read as hexadecimal RRGGBB. fromRgb ignores alpha, so "ff8000" gives
    // an opaque orange. Because base 16 accepts a 0x prefix, "0x1234" also passes, as 001234.
    const uint rgb = value.toUInt(&ok, 16);
    if (value.size() != 6 || !ok) {
        reject(name);
        return fallback;
    }
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// The first word is both the default and the fallback for an unlisted value, so words must not be
// empty.
QString RenderSettings::choice(const QString& name, const QStringList& words) const {
    if (!has(name)) {
        return words.first();
    }
    const QString value = m_values.value(name);
    if (!words.contains(value)) {
        reject(name);
        return words.first();
    }
    return value;
}

QList<LayoutPart> partsOf(const QWidget& piece) {
    // Widgets that do not implement LayoutParts report no parts.
    if (const auto* reporting = dynamic_cast<const LayoutParts*>(&piece)) {
        return reporting->layoutParts();
    }
    return {};
}

namespace {

// A function-local static, so registrations that run during static initialization in other files
// always find it built.
QList<RenderPiece>& registeredPieces() {
    static QList<RenderPiece> pieces;
    return pieces;
}

} // namespace

// Appends in the order the registrations are constructed; across files, the language leaves that
// order unspecified.
RenderPieceRegistration::RenderPieceRegistration(RenderPiece piece) {
    registeredPieces().append(std::move(piece));
}

const QList<RenderPiece>& renderPieces() {
    // Built once, on the first call: the built-in entries first, then the registered ones, so
    // registrations made after that call never appear. findPiece takes the first match, so a
    // registered piece that reuses a built-in name is never found by that name.
    static const QList<RenderPiece> pieces =
        QList<RenderPiece>{
            {QStringLiteral("background"),
             {QStringLiteral("brand"), QStringLiteral("size")},
             false,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // Uses the brand color and a 368 by 400 size unless either is set.
                 return std::make_unique<SizedBackground>(
                     s.color(QStringLiteral("brand"), brandColor),
                     s.size(QStringLiteral("size"), QSize(368, 400)));
             }},
            {QStringLiteral("roles"),
             {},
             false,
             nullptr,
             [](const RenderSettings&) -> std::unique_ptr<QWidget> {
                 return std::make_unique<RolesSheet>();
             }},
            {QStringLiteral("keycaps"),
             {QStringLiteral("keys"), QStringLiteral("shortcut")},
             false,
             [](const RenderSettings&) { return true; },
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // Caps come from keys or from the parsed shortcut; the predicate marks keycaps as
                 // one element for any settings.
                 return std::make_unique<KeyCaps>(keyCapLabels(s));
             }},
            {QStringLiteral("symbols"),
             {},
             false,
             nullptr,
             [](const RenderSettings&) -> std::unique_ptr<QWidget> {
                 return std::make_unique<SymbolSheet>();
             }},
            {QStringLiteral("symbol"),
             {QStringLiteral("name"), QStringLiteral("size")},
             false,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // Draws the named symbol at 20 points by default, with sizes from 1 to 1024.
                 return std::make_unique<SymbolImage>(
                     s.text(QStringLiteral("name"),
                            QStringLiteral("exclamationmark.triangle.fill")),
                     s.integer(QStringLiteral("size"), 20, 1, 1024));
             }},
            {QStringLiteral("app-icon"),
             {QStringLiteral("size")},
             false,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 return std::make_unique<AppIcon>(s.integer(QStringLiteral("size"), 20, 1, 1024));
             }},
            {QStringLiteral("focus-ring"),
             {QStringLiteral("on"), QStringLiteral("size")},
             false,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // A 100 by 30 control with its ring on, unless either is set.
                 return std::make_unique<RingStage>(s.size(QStringLiteral("size"), QSize(100, 30)),
                                                    s.flag(QStringLiteral("on"), true));
             }},
            {QStringLiteral("privacy-line"),
             {QStringLiteral("connection"), QStringLiteral("text"), QStringLiteral("symbol")},
             true,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // Offline unless connection=online; text and symbol fall back to the brand's
                 // privacy line for that connection.
                 const bool online =
                     s.choice(QStringLiteral("connection"),
                              {QStringLiteral("offline"), QStringLiteral("online")}) ==
                     QLatin1String("online");
                 const PrivacyStatement brand = appBrand(online ? OrlinBrand::Connection::online
                                                                : OrlinBrand::Connection::offline)
                                                    .privacyLine();
                 return std::make_unique<PrivacyLine>(
                     s.text(QStringLiteral("text"), brand.text),
                     s.text(QStringLiteral("symbol"), brand.symbol));
             }},
            {QStringLiteral("inline-notice"),
             {QStringLiteral("kind"), QStringLiteral("text"), QStringLiteral("trailing")},
             true,
             [](const RenderSettings& s) { return !s.has(QStringLiteral("trailing")); },
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // The kind defaults to warning. With a trailing setting, the notice gets a button
                 // with that text and, by the predicate above, no longer counts as one element.
                 const QString kind = s.choice(QStringLiteral("kind"),
                                               {QStringLiteral("warning"),
                                                QStringLiteral("waiting"), QStringLiteral("info")});
                 QWidget* trailing = nullptr;
                 if (s.has(QStringLiteral("trailing"))) {
                     trailing = new QPushButton(s.text(QStringLiteral("trailing"), {}));
                 }
                 return std::make_unique<InlineNotice>(
                     noticeKindFromRawValue(kind).value_or(NoticeKind::warning),
                     s.text(QStringLiteral("text"),
                            QStringLiteral(
                                "Captures are saved to Pictures until you choose a folder.")),
                     trailing);
             }},
            {QStringLiteral("notice-card"),
             {QStringLiteral("symbol"), QStringLiteral("title"), QStringLiteral("message"),
              QStringLiteral("actions")},
             true,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 QList<QWidget*> actions;
                 // Adds zero to eight buttons, one by default; the first is always "Continue" and
                 // the rest are "Action N" from 2.
                 const int count = s.integer(QStringLiteral("actions"), 1, 0, 8);
                 for (int i = 0; i < count; ++i) {
                     actions << new BorderedButton(i == 0 ? QStringLiteral("Continue")
                                                          : QStringLiteral("Action %1").arg(i + 1));
                 }
                 return std::make_unique<NoticeCard>(
                     s.text(QStringLiteral("symbol"),
                            QStringLiteral("exclamationmark.triangle.fill")),
                     s.text(QStringLiteral("title"),
                            QStringLiteral("Screen & System Audio Recording")),
                     s.text(
                         QStringLiteral("message"),
                         QStringLiteral("Allow Screen & System Audio Recording in Settings, then "
                                        "try again.")),
                     actions);
             }},
            {QStringLiteral("panel-card"),
             {QStringLiteral("children"), QStringLiteral("spacing")},
             true,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // Spacing is 8 by default, from 0 to 100, and the card is then filled with sample
                 // lines.
                 return fillCard(
                     std::make_unique<PanelCard>(s.integer(QStringLiteral("spacing"), 8, 0, 100)),
                     s);
             }},
            {QStringLiteral("glass-card"),
             {QStringLiteral("children"), QStringLiteral("spacing")},
             true,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // Takes the same settings and children as panel-card, on a glass card.
                 return fillCard(
                     std::make_unique<GlassCard>(s.integer(QStringLiteral("spacing"), 8, 0, 100)),
                     s);
             }},
            {QStringLiteral("setting-row"),
             {QStringLiteral("title"), QStringLiteral("symbol"), QStringLiteral("trailing")},
             true,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // The title and symbol default to the open-at-login wording; the trailing control
                 // comes from rowTrailing.
                 return std::make_unique<SettingRow>(
                     s.text(QStringLiteral("title"), QStringLiteral("Open at Login")),
                     s.text(QStringLiteral("symbol"), QStringLiteral("arrow.up.forward.app")),
                     rowTrailing(s));
             }},
            {QStringLiteral("action-row"),
             {QStringLiteral("title"), QStringLiteral("symbol"), QStringLiteral("color"),
              QStringLiteral("trailing")},
             true,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // The color setting tints the row, with the brand color used otherwise.
                 return std::make_unique<ActionRow>(
                     s.text(QStringLiteral("title"), QStringLiteral("Capture area")),
                     s.text(QStringLiteral("symbol"), QStringLiteral("viewfinder")),
                     AdaptiveColor(s.color(QStringLiteral("color"), brandColor)), rowTrailing(s));
             }},
            {QStringLiteral("choice-menu"),
             {QStringLiteral("options"), QStringLiteral("selection")},
             false,
             [](const RenderSettings&) { return true; },
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 QVariantList options;
                 // Empty entries between commas are skipped, so "A,,B" offers two options; the
                 // selection is passed as given, whether or not it is listed.
                 const QString list = s.text(QStringLiteral("options"),
                                             QStringLiteral("Off,3 seconds,5 seconds,10 seconds"));
                 for (const QString& option : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                     options << option;
                 }
                 return std::make_unique<ChoiceMenu>(
                     options, s.text(QStringLiteral("selection"), QStringLiteral("3 seconds")),
                     [](const QVariant& value) { return value.toString(); });
             }},
            {QStringLiteral("shortcut-editor"),
             {QStringLiteral("action")},
             false,
             nullptr,
             [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
                 // The accepted actions are the raw texts of every CaptureAction, with the first
                 // as the default.
                 QStringList actions;
                 for (const CaptureAction action : allCases<CaptureAction>()) {
                     actions << rawValue(action);
                 }
                 const QString action = s.choice(QStringLiteral("action"), actions);
                 return std::make_unique<ShortcutEditorStage>(
                     fromRawValue<CaptureAction>(action).value_or(CaptureAction::screen));
             }},
            {QStringLiteral("panel-row"),
             {QStringLiteral("hovered"), QStringLiteral("suggested"), QStringLiteral("disabled"),
              QStringLiteral("perform"), QStringLiteral("badge")},
             true,
             nullptr,
             makePanelRow},
            {QStringLiteral("shortcut-keys"),
             {QStringLiteral("keys"), QStringLiteral("placeholder"), QStringLiteral("editing"),
              QStringLiteral("conflict"), QStringLiteral("disabled"), QStringLiteral("editor")},
             false,
             [](const RenderSettings&) { return true; },
             makeShortcutKeys},
            {QStringLiteral("panel"),
             {QStringLiteral("status"), QStringLiteral("footer-action")},
             false,
             nullptr,
             makePanel},
            {QStringLiteral("update-card"),
             {},
             true,
             nullptr,
             [](const RenderSettings&) -> std::unique_ptr<QWidget> {
                 // A fixed offer that takes no settings.
                 return std::make_unique<UpdateCard>(
                     sampleBrand(),
                     AvailableUpdate{QStringLiteral("1.3.0"),
                                     makerDownloadsPage(makerDownloadOrigin())},
                     [] {});
             }},
            {QStringLiteral("login-row"),
             {},
             true,
             nullptr,
             [](const RenderSettings&) -> std::unique_ptr<QWidget> {
                 // Uses the same fake login item as the panel piece.
                 return std::make_unique<OpenAtLoginRow>(AdaptiveColor(brandColor),
                                                         renderLoginItem());
             }},
        } +
        registeredPieces();
    return pieces;
}

} // namespace vimble::devtool
