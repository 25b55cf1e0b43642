// The preferences kit's render pieces: fixed-window content, rows, controls, chrome, header,
// layouts, panes, and the app's preferences page over sample values.

#include "RenderPieces.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/FixedWindow.h"
#include "OrlinUI/LoginItem.h"
#include "OrlinUI/PreferencesChrome.h"
#include "OrlinUI/PreferencesControls.h"
#include "OrlinUI/PreferencesPanes.h"
#include "OrlinUI/PreferencesRows.h"
#include "OrlinUI/ToggleSwitch.h"
#include "Platform/Login/FakeLoginItemService.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimbleFiles/SaveLocation.h"
#include "VimblePlatform/AudioInputDevices.h"
#include "VimblePlatform/VimbleLayout.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/PreferencesView.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vimble::devtool {
namespace {

// Renders show the open-at-login switch as this fake holds it, whatever this machine has.
LoginItem& sampleLoginItem(bool on) {
    // Both objects are created once and never destroyed. The no-op deleter stops the shared_ptr
    // from deleting the static service. Each call resets the fake's status and refreshes, so every
    // piece built later shares the most recently requested state.
    static auto* service = new FakeLoginItemService;
    static auto* item = new LoginItem(std::shared_ptr<LoginItemService>(service, [](auto*) {}));
    service->current = on ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
    item->refresh();
    return *item;
}

// These are the raw values that text-size accepts.
const QStringList textSizes{QStringLiteral("large"),          QStringLiteral("accessibility1"),
                            QStringLiteral("accessibility2"), QStringLiteral("accessibility3"),
                            QStringLiteral("accessibility4"), QStringLiteral("accessibility5")};

// Sets the piece's text size from its settings.
std::unique_ptr<QWidget> sized(std::unique_ptr<QWidget> piece, const RenderSettings& s) {
    // If the chosen value does not parse as a text size, the piece falls back to large.
    const QString size = s.choice(QStringLiteral("text-size"), textSizes);
    Environment::setTextSize(piece.get(), textSizeFromRawValue(size).value_or(TextSize::large));
    return piece;
}

// Tells an absent setting from an empty one. Without the name the result is nullopt, so the row
// gets no note; a given but empty value passes an empty string.
std::optional<QString> optionalText(const RenderSettings& s, const QString& name) {
    if (!s.has(name)) {
        return std::nullopt;
    }
    return s.text(name, {});
}

// Any kind other than switch, field or button falls through to the menu. The returned widget has
// no parent until it is handed to a row.
QWidget* sampleControl(const RenderSettings& s) {
    const QString kind =
        s.choice(QStringLiteral("control"), {QStringLiteral("menu"), QStringLiteral("switch"),
                                             QStringLiteral("field"), QStringLiteral("button")});
    // The label and text settings matter only for the menu and the field.
    if (kind == QLatin1String("switch")) {
        auto* toggle = new ToggleSwitch;
        toggle->setChecked(true);
        return toggle;
    }
    if (kind == QLatin1String("field")) {
        auto* field = new PreferencesField(176);
        field->setPlaceholderText(QStringLiteral("No prefix"));
        field->setText(s.text(QStringLiteral("text"), {}));
        return field;
    }
    if (kind == QLatin1String("button")) {
        return new PreferencesSymbolButton(QStringLiteral("arrow.counterclockwise"),
                                           QStringLiteral("Start over at 1"));
    }
    auto* menu = new PreferencesMenuButton(240);
    menu->setLabel(s.text(QStringLiteral("label"), QStringLiteral("Screenshots")));
    return menu;
}

// Fixed-window content in a window-sized stage: tall sample content, scrolled or not.
class FixedContentStage : public QWidget, public LayoutParts {
public:
    // The number of rows is contentHeight / 60 with integer division. For example, height 900
    // gives 15 rows and height 119 gives 1.
    FixedContentStage(bool scrolls, int contentHeight, int scrolledBy) {
        auto* content = new QWidget;
        // The minimum size keeps the content at its full height, so content taller than the stage
        // has to overflow it.
        content->setMinimumSize(560, contentHeight);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(32, 48, 32, 32);
        column->setSpacing(12);
        for (int i = 0; i < contentHeight / 60; ++i) {
            column->addWidget(new PreferencesRow(QStringLiteral("Row %1").arg(i + 1), std::nullopt,
                                                 true, new ToggleSwitch));
        }
        // Parenting to this stage ties the content's lifetime to the stage.
        m_root = new FixedWindowContent(content, 560, scrolls, nullptr, this);
        // The stage is never taller than 400. For example, height 900 gives a 560x400 stage whose
        // content overflows, while height 300 gives 560x300.
        m_size = QSize(560, std::min(contentHeight, 400));
        // The stage has no layout, so the content is placed by hand at the origin with the stage's
        // size.
        m_root->setGeometry(QRect(QPoint(), m_size));
        // The scroll area can be null, in which case scrolledBy has no effect.
        if (m_root->scrollArea() != nullptr) {
            m_root->scrollArea()->verticalScrollBar()->setValue(scrolledBy);
        }
    }

    QSize sizeHint() const override { return m_size; }

    // Content is always listed. The scroll bar and the top bar are listed only when they exist and
    // are not hidden. Their geometry is relative to the content widget's parent, which is this
    // stage, because the content sits at the origin.
    QList<LayoutPart> layoutParts() const override {
        QList<LayoutPart> parts{{QStringLiteral("content"), QRectF(m_root->rect())}};
        if (m_root->scrollBar() != nullptr && !m_root->scrollBar()->isHidden()) {
            parts.append({QStringLiteral("scroll-bar"), QRectF(m_root->scrollBar()->geometry())});
        }
        if (m_root->topBar() != nullptr && !m_root->topBar()->isHidden()) {
            parts.append({QStringLiteral("top-bar"), QRectF(m_root->topBar()->geometry())});
        }
        return parts;
    }

private:
    FixedWindowContent* m_root;
    QSize m_size;
};

// The app's page over sample values held here.
class PreferencesStage : public QWidget, public LayoutParts {
public:
    // Members are built in declaration order: m_defaults first, then m_location, then
    // m_persistence, then m_store. m_store needs both the persistence and the location. Everything
    // is backed by the in-memory defaults, so a render reads and writes no file on disk.
    explicit PreferencesStage(const RenderSettings& s)
        : m_location(m_defaults,
                     QUrl::fromLocalFile(QStringLiteral("/home/robin/Pictures/Screenshots")),
                     nullptr)
        , m_persistence(m_defaults)
        , m_store(m_persistence, &m_location) {
        AudioInputDevices::setSource([] {
            return QList<AudioInputDevice>{
                {QStringLiteral("alsa_input.usb-mic"), QStringLiteral("USB Microphone")},
                {QStringLiteral("alsa_input.pci-analog"), QStringLiteral("Built-in Audio")}};
        });
        m_store.setNumbered(s.flag(QStringLiteral("numbered"), true));
        m_store.setPrefix(s.text(QStringLiteral("prefix"), QStringLiteral("Shot")));
        // The range check keeps the value between 0 and 1000000000, so the cast to an unsigned
        // type cannot wrap.
        m_store.setNextNumber(static_cast<std::uint64_t>(
            s.integer(QStringLiteral("next-number"), 42, 0, 1000000000)));
        m_store.setMicrophone(s.flag(QStringLiteral("microphone"), true));
        m_store.setSelectedMicrophoneID(QStringLiteral("alsa_input.usb-mic"));
        // busy is copied into the lambda, so the view sees one fixed answer for the life of the
        // render.
        const bool busy = s.flag(QStringLiteral("busy"), false);
        m_view =
            new PreferencesView(m_store, {[busy] { return busy; }, nullptr},
                                sampleLoginItem(s.flag(QStringLiteral("login"), true)), {}, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }

    // Each group's geometry is moved by its parent's position, which puts it in the coordinates
    // one level further up. For example, a group at (0,40) inside a container at (16,100) is
    // reported at (16,140).
    QList<LayoutPart> layoutParts() const override {
        QList<LayoutPart> parts;
        for (const PreferencesGroup* group : m_view->groups()) {
            parts.append({QStringLiteral("group"),
                          QRectF(group->geometry().translated(group->parentWidget()->pos()))});
        }
        return parts;
    }

private:
    InMemoryUserDefaults m_defaults;
    SaveLocation m_location;
    UserDefaultsPreferencesPersistence m_persistence;
    PreferencesStore m_store;
    PreferencesView* m_view;
};

// Adds a toggle row and a countdown menu with 3 selected; 0 reads "None" and any other value reads
// "N seconds". The group is returned so callers can pass it on directly.
QWidget* sampleGroupRows(PreferencesGroup* group) {
    group->addRow(new PreferencesToggleRow(QStringLiteral("Show clicks"), std::nullopt, true));
    auto* menu = new PreferencesChoiceMenu(
        QStringLiteral("Countdown"), {0, 3, 5, 10}, 3, [](const QVariant& v) {
            return v.toInt() == 0 ? QStringLiteral("None")
                                  : QStringLiteral("%1 seconds").arg(v.toInt());
        });
    group->addRow(new PreferencesRow(QStringLiteral("Countdown"), std::nullopt, true, menu));
    return group;
}

const RenderPieceRegistration fixedContent{
    {QStringLiteral("fixed-window-content"),
     {QStringLiteral("scrolls"), QStringLiteral("height"), QStringLiteral("scrolled")},
     false,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         // height is kept between 60 and 4000 and scrolled between 0 and 4000; the defaults are
         // scrolling on, height 900 and scrolled 0.
         return std::make_unique<FixedContentStage>(
             s.flag(QStringLiteral("scrolls"), true),
             s.integer(QStringLiteral("height"), 900, 60, 4000),
             s.integer(QStringLiteral("scrolled"), 0, 0, 4000));
     }}};

const RenderPieceRegistration group{
    {QStringLiteral("preferences-group"),
     {QStringLiteral("title"), QStringLiteral("text-size")},
     true,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         auto* group = new PreferencesGroup(
             s.text(QStringLiteral("title"), QStringLiteral("Recording options")));
         sampleGroupRows(group);
         // The group is wrapped only after its rows are added, so that sized can take ownership of
         // it.
         return sized(std::unique_ptr<QWidget>(group), s);
     }}};

const RenderPieceRegistration row{
    {QStringLiteral("preferences-row"),
     {QStringLiteral("title"), QStringLiteral("note"), QStringLiteral("control"),
      QStringLiteral("label"), QStringLiteral("text"), QStringLiteral("text-size")},
     true,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         // The control is chosen by sampleControl, so the row reads the control, label and text
         // settings too.
         return sized(std::make_unique<PreferencesRow>(
                          s.text(QStringLiteral("title"), QStringLiteral("Save folder")),
                          optionalText(s, QStringLiteral("note")), true, sampleControl(s)),
                      s);
     }}};

const RenderPieceRegistration toggleRow{
    {QStringLiteral("preferences-toggle-row"),
     {QStringLiteral("title"), QStringLiteral("note"), QStringLiteral("on"),
      QStringLiteral("text-size")},
     true,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         return sized(std::make_unique<PreferencesToggleRow>(
                          s.text(QStringLiteral("title"), QStringLiteral("Show clicks")),
                          optionalText(s, QStringLiteral("note")),
                          s.flag(QStringLiteral("on"), true)),
                      s);
     }}};

const RenderPieceRegistration loginRow{
    {QStringLiteral("preferences-login-row"),
     {QStringLiteral("on")},
     true,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         // Open-at-login defaults to off here, while the full page defaults it to on.
         return std::make_unique<PreferencesLoginRow>(
             sampleLoginItem(s.flag(QStringLiteral("on"), false)));
     }}};

const RenderPieceRegistration valueRow{
    {QStringLiteral("preferences-value-row"),
     {QStringLiteral("title"), QStringLiteral("value")},
     true,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         return std::make_unique<PreferencesValueRow>(
             s.text(QStringLiteral("title"), QStringLiteral("Version")),
             s.text(QStringLiteral("value"), QStringLiteral("1.2.0")));
     }}};

const RenderPieceRegistration statusRow{
    {QStringLiteral("preferences-status-row"),
     {QStringLiteral("status"), QStringLiteral("title"), QStringLiteral("detail"),
      QStringLiteral("action")},
     true,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         const QString status = s.choice(QStringLiteral("status"),
                                         {QStringLiteral("good"), QStringLiteral("info"),
                                          QStringLiteral("warning"), QStringLiteral("waiting")});
         // Any status other than info, warning or waiting maps to good.
         const PreferencesStatus value =
             status == QLatin1String("info")      ? PreferencesStatus::info
             : status == QLatin1String("warning") ? PreferencesStatus::warning
             : status == QLatin1String("waiting") ? PreferencesStatus::waiting
                                                  : PreferencesStatus::good;
         QWidget* action = nullptr;
         // The action button exists only when an action is given; otherwise the row gets nullptr.
         if (s.has(QStringLiteral("action"))) {
             auto* button = new PreferencesMenuButton;
             button->setLabel(s.text(QStringLiteral("action"), {}));
             action = button;
         }
         return std::make_unique<PreferencesStatusRow>(
             value, s.text(QStringLiteral("title"), QStringLiteral("Screen access allowed")),
             optionalText(s, QStringLiteral("detail")), action);
     }}};

const RenderPieceRegistration note{
    {QStringLiteral("preferences-note"),
     {QStringLiteral("text")},
     true,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         return std::make_unique<PreferencesNote>(
             s.text(QStringLiteral("text"), QStringLiteral("Next file: Shot 00042.png")));
     }}};

const RenderPieceRegistration choiceMenu{
    {QStringLiteral("preferences-choice-menu"),
     {QStringLiteral("options"), QStringLiteral("selection")},
     false,
     [](const RenderSettings&) { return true; },
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         QVariantList options;
         const QString list = s.text(QStringLiteral("options"), QStringLiteral("WEBP,JPEG,PNG"));
         // Options are split on commas and empty items are dropped. For example, "WEBP,,PNG" gives
         // two options.
         for (const QString& option : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
             options << option;
         }
         return std::make_unique<PreferencesChoiceMenu>(
             QStringLiteral("Image format"), options,
             s.text(QStringLiteral("selection"), QStringLiteral("PNG")),
             [](const QVariant& value) { return value.toString(); });
     }}};

const RenderPieceRegistration field{
    {QStringLiteral("preferences-field"),
     {QStringLiteral("text"), QStringLiteral("placeholder"), QStringLiteral("width")},
     false,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         // The width is kept between 40 and 496.
         auto field =
             std::make_unique<PreferencesField>(s.integer(QStringLiteral("width"), 176, 40, 496));
         field->setPlaceholderText(
             s.text(QStringLiteral("placeholder"), QStringLiteral("No prefix")));
         field->setText(s.text(QStringLiteral("text"), {}));
         return field;
     }}};

const RenderPieceRegistration header{
    {QStringLiteral("preferences-header"),
     {QStringLiteral("title"), QStringLiteral("icon")},
     true,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         return std::make_unique<PreferencesHeader>(
             s.text(QStringLiteral("title"), QStringLiteral("Preferences")),
             s.flag(QStringLiteral("icon"), true));
     }}};

const RenderPieceRegistration chrome{
    {QStringLiteral("preferences-chrome"),
     {QStringLiteral("width")},
     false,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         auto* group = new PreferencesGroup(QStringLiteral("Recording options"));
         sampleGroupRows(group);
         // The chrome wraps the sample group at a width kept between 128 and 2048.
         return std::make_unique<PreferencesChrome>(
             VimbleLayout::brand(), s.integer(QStringLiteral("width"), 560, 128, 2048), group);
     }}};

const RenderPieceRegistration layout{
    {QStringLiteral("preferences-layout"),
     {QStringLiteral("title"), QStringLiteral("text-size")},
     false,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         auto page = std::make_unique<PreferencesLayout>(
             VimbleLayout::brand(), s.text(QStringLiteral("title"), QStringLiteral("Preferences")));
         page->addContent(
             sampleGroupRows(new PreferencesGroup(QStringLiteral("Recording options"))));
         return sized(std::move(page), s);
     }}};

const RenderPieceRegistration panes{
    {QStringLiteral("preferences-panes"),
     {QStringLiteral("selection")},
     false,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         // The last two optional members are set on only one pane each, so a render shows panes
         // both with and without them.
         const QList<PreferencesPane> list{
             {QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("gearshape"),
              std::nullopt, std::nullopt},
             {QStringLiteral("files"), QStringLiteral("Files"), QStringLiteral("folder"),
              std::nullopt, std::nullopt},
             {QStringLiteral("recording"), QStringLiteral("Recording"), QStringLiteral("video"),
              QStringLiteral("Capture"), std::nullopt},
             {QStringLiteral("shortcuts"), QStringLiteral("Keyboard shortcuts"),
              QStringLiteral("textformat"), std::nullopt, AdaptiveColor(QColor(230, 97, 0))},
         };
         return std::make_unique<PreferencesPaneLayout>(
             VimbleLayout::brand(), list,
             s.text(QStringLiteral("selection"), QStringLiteral("recording")),
             [](const QString& id) -> QWidget* {
                 auto* group = new PreferencesGroup(id == QLatin1String("recording")
                                                        ? QStringLiteral("Recording options")
                                                        : QStringLiteral("Options"));
                 return sampleGroupRows(group);
             });
     }}};

const RenderPieceRegistration page{
    {QStringLiteral("preferences"),
     {QStringLiteral("numbered"), QStringLiteral("prefix"), QStringLiteral("next-number"),
      QStringLiteral("microphone"), QStringLiteral("busy"), QStringLiteral("login"),
      QStringLiteral("text-size")},
     false,
     nullptr,
     [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
         return sized(std::make_unique<PreferencesStage>(s), s);
     }}};

} // namespace
} // namespace vimble::devtool
