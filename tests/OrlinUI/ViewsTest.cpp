/*
 * Exercises the kit's small views (symbols, rows, notices, cards, the privacy line and the choice
 * menu) by laying them out and checking their geometry, pixels and accessibility. partNamed reads
 * one named rectangle from a view's layoutParts list, and Column hosts views at a fixed width in a
 * zero-margin, zero-spacing vertical layout, so each view's height follows from its width. Any
 * test that checks sizes must add every view first and then call Column::layOut, because geometry
 * is only settled once the window is shown and the layout activated.
 */
#include "OrlinUI/AppIcon.h"
#include "OrlinUI/Cards.h"
#include "OrlinUI/ChoiceMenu.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/InlineNotice.h"
#include "OrlinUI/NoticeCard.h"
#include "OrlinUI/PrivacyLine.h"
#include "OrlinUI/Rows.h"
#include "OrlinUI/Symbols.h"

#include "KitFixture.h"

#include <QAccessible>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vimble {
namespace {

// Searches the parts in order and returns the first rectangle with that name, so a duplicate name
// yields the earliest one. A missing name records a non-fatal failure and returns an empty QRectF,
// so the test goes on comparing against zeros rather than stopping.
QRectF partNamed(const LayoutParts& view, const QString& name) {
    for (const LayoutPart& part : view.layoutParts()) {
        if (part.name == name) {
            return part.rect;
        }
    }
    ADD_FAILURE() << "no part " << name.toStdString();
    return {};
}

// A column of the given width holding the views, laid out as a window would.
class Column {
public:
    // The stretch is added first and stays last, so views pack at the top at their preferred
    // heights instead of sharing the spare space; WA_DontShowOnScreen lets show() run layout
    // without putting a window on screen.
    explicit Column(int width) {
        m_window.setFixedWidth(width);
        m_layout = new QVBoxLayout(&m_window);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
        m_layout->addStretch();
        m_window.setAttribute(Qt::WA_DontShowOnScreen);
    }
    template <class View>
    View* add(View* view) {
        // Inserting at count() - 1 keeps the stretch as the final item, so views stack in the
        // order they were added, above it.
        m_layout->insertWidget(m_layout->count() - 1, view);
        return view;
    }
    // Each view gets the height it asks for at the column's width.
    void layOut() {
        // The tall window leaves all spare height to the stretch, so no view is squeezed; show()
        // and activate() settle the geometry now instead of on a later event.
        m_window.resize(m_window.width(), 2000);
        m_window.show();
        m_layout->activate();
    }
    QWidget& window() { return m_window; }

private:
    QWidget m_window;
    QVBoxLayout* m_layout;
};

// Long enough to wrap at every width used here (200, 240 and 336), which the height checks below
// rely on.
const QString longText = QStringLiteral(
    "The folder you chose cannot be written any more, so new captures go to the default folder "
    "until you choose another one in the preferences.");

class SymbolsTest : public test::KitTest {};

TEST_F(SymbolsTest, EveryNameDrawsAndUnknownDrawsNothing) {
    // Needs at least 45 names, and the listed names must each be known to Symbols::exists.
    EXPECT_GE(Symbols::names().size(), 45);
    for (const QString& name : {QStringLiteral("exclamationmark.triangle.fill"),
                                QStringLiteral("hand.raised"), QStringLiteral("network.slash"),
                                QStringLiteral("clock"), QStringLiteral("info.circle")}) {
        EXPECT_TRUE(Symbols::exists(name)) << name.toStdString();
    }
    for (const QString& name : Symbols::names()) {
        // Each name is painted in red on a transparent 20 by 20 image; a premultiplied red pixel
        // has green 0 whatever its alpha, so any green means the shape was not tinted with the
        // given colour.
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Symbols::paint(painter, QRectF(0, 0, 20, 20), name, Qt::red);
        painter.end();
        int inked = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) > 0) {
                    ++inked;
                    // Tinted: only the colour's hue, at any coverage.
                    EXPECT_EQ(qGreen(pixel), 0) << name.toStdString();
                }
            }
        }
        // Over 10 of the 400 pixels must carry ink, which rules out a symbol that draws nothing or
        // a single dot.
        EXPECT_GT(inked, 10) << name.toStdString();
    }
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The copy is taken before any painting, so it keeps the untouched transparent pixels to
    // compare against afterwards.
    QImage blank = image;
    QPainter painter(&image);
    Symbols::paint(painter, QRectF(0, 0, 20, 20), QStringLiteral("no.such.symbol"), Qt::red);
    // A path-like name is treated like any other unknown name: both calls must leave every pixel
    // as it was.
    Symbols::paint(painter, QRectF(0, 0, 20, 20), QStringLiteral("../../etc/passwd"), Qt::red);
    painter.end();
    EXPECT_EQ(image, blank);
    // An unknown symbol still reports the size it was given, so rows holding it keep their layout.
    SymbolImage unknown(QStringLiteral("no.such.symbol"), 24);
    EXPECT_EQ(unknown.sizeHint(), QSize(24, 24)) << "keeps its size";
}

TEST_F(SymbolsTest, DecorativePiecesAreHiddenFromAccessibility) {
    SymbolImage symbol(QStringLiteral("clock"));
    AppIcon icon(64);
    EXPECT_EQ(icon.sizeHint(), QSize(64, 64));
    // Both widgets must expose an accessibility element that is marked invisible and has no name,
    // so screen readers skip them.
    for (QWidget* widget : {static_cast<QWidget*>(&symbol), static_cast<QWidget*>(&icon)}) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(element, nullptr);
        EXPECT_TRUE(element->state().invisible);
        EXPECT_TRUE(element->text(QAccessible::Name).isEmpty());
    }
}

class RowsTest : public test::KitTest {};

TEST_F(RowsTest, TitlesLineUpBesideSymbolsOfDifferentWidths) {
    // At width 336 both rows are 32 high; their titles start at x 28 whatever the symbol's width,
    // and the wide symbol still ends by x 20.
    Column column(336);
    auto* wide = column.add(new SettingRow(QStringLiteral("Open at Login"),
                                           QStringLiteral("arrow.left.arrow.right"), nullptr));
    auto* narrow = column.add(new ActionRow(QStringLiteral("Microphone"), QStringLiteral("mic"),
                                            AdaptiveColor(Qt::red), nullptr));
    column.layOut();
    EXPECT_EQ(wide->height(), 32);
    EXPECT_EQ(narrow->height(), 32);
    EXPECT_EQ(partNamed(*wide, "title").left(), partNamed(*narrow, "title").left());
    EXPECT_EQ(partNamed(*wide, "title").left(), 28);
    EXPECT_LE(partNamed(*wide, "symbol").right(), 20);
}

TEST_F(RowsTest, TallTrailingGrowsTheRowAndLongTitlesStayOnOneLine) {
    // At width 240 the 80 by 48 button makes the row 48 high; the trailing part stays flush right
    // at x 160 (240 - 80) with at least 8 between it and the long title.
    Column column(240);
    auto* button = new QPushButton(QStringLiteral("Choose…"));
    button->setFixedSize(80, 48);
    auto* row = column.add(new SettingRow(longText, QStringLiteral("folder"), button));
    auto* small = new QWidget;
    small->setFixedSize(30, 16);
    auto* markup =
        column.add(new ActionRow(QStringLiteral("<b>bold</b> & <i>x</i>"),
                                 QStringLiteral("no.such.symbol"), AdaptiveColor(Qt::blue), small));
    column.layOut();
    EXPECT_EQ(row->height(), 48);
    const QRectF title = partNamed(*row, "title");
    const QRectF trailing = partNamed(*row, "trailing");
    EXPECT_EQ(trailing, QRectF(160, 0, 80, 48)) << "not pushed out";
    EXPECT_GE(trailing.left() - title.right(), 8);
    // Title and symbol are both centred on y 24, half the 48-point row height.
    EXPECT_NEAR(title.center().y(), 24, 1);
    EXPECT_NEAR(partNamed(*row, "symbol").center().y(), 24, 1);
    // The unknown symbol and a 16-high trailing widget leave the row at its 32 minimum, and
    // rich-text markup is kept verbatim as the accessible name.
    EXPECT_EQ(markup->height(), 32);
    EXPECT_EQ(markup->accessibleName(), QStringLiteral("<b>bold</b> & <i>x</i>"));
}

class NoticesTest : public test::KitTest {};

TEST_F(NoticesTest, TakeTheFullWidthWrapAndGrow) {
    // All three views must take the full 336 width, whether their text is one word or several
    // lines.
    Column column(336);
    auto* shortNotice = column.add(new InlineNotice(NoticeKind::info, QStringLiteral("Saved")));
    auto* longNotice = column.add(new InlineNotice(NoticeKind::warning, longText));
    auto* card = column.add(new NoticeCard(
        QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Screen Recording"),
        longText,
        {new QPushButton(QStringLiteral("Continue")), new QPushButton(QStringLiteral("Not now"))}));
    column.layOut();
    for (QWidget* view : {static_cast<QWidget*>(shortNotice), static_cast<QWidget*>(longNotice),
                          static_cast<QWidget*>(card)}) {
        EXPECT_EQ(view->width(), 336);
    }
    EXPECT_GT(longNotice->height(), shortNotice->height() + 30) << "wrapped onto more lines";
    const QRectF text = partNamed(*longNotice, "text");
    // The text ends 12 inside the right edge, and its bottom plus 12 equals the notice height, so
    // the padding is 12 on these sides and the wrapped text is given all the height it needs.
    EXPECT_LE(text.right(), 336 - 12);
    EXPECT_NEAR(text.bottom() + 12, longNotice->height(), 1) << "never cut";
    // The symbol sits on the first line.
    EXPECT_LT(partNamed(*longNotice, "symbol").bottom(), text.top() + 24);

    // Card actions are laid out left to right from x 12 with 8 between them, and the last row of
    // buttons sits 12 above the card's bottom.
    const QRectF first = partNamed(*card, "action0");
    const QRectF second = partNamed(*card, "action1");
    EXPECT_EQ(second.left() - first.right(), 8);
    EXPECT_EQ(first.left(), 12);
    EXPECT_NEAR(first.bottom() + 12, card->height(), 1);
    EXPECT_GT(partNamed(*card, "message").height(), 40);
}

TEST_F(NoticesTest, OneElementWithoutTrailingAndTheControlReachableWithIt) {
    // Without a trailing control the notice is a single accessibility element with no children,
    // named by its raw text.
    InlineNotice plain(NoticeKind::waiting, QStringLiteral("Waiting for <b>permission</b>"));
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Waiting for <b>permission</b>"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain)->childCount(), 0);

    auto* button = new QPushButton(QStringLiteral("Retry"));
    Column column(336);
    auto* withButton =
        column.add(new InlineNotice(NoticeKind::warning, QStringLiteral("Failed"), button));
    column.layOut();
    // The trailing button is reparented into the notice, takes its font and becomes its only
    // accessible child.
    EXPECT_EQ(button->parentWidget(), withButton);
    EXPECT_EQ(button->font(), withButton->font()) << "the trailing control takes the notice's font";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(withButton)->childCount(), 1);
    EXPECT_EQ(QRectF(button->geometry()), partNamed(*withButton, "trailing"));
    // QRect::right() is inclusive, hence + 1; the button ends at 324, 12 inside the 336 width.
    EXPECT_EQ(button->geometry().right() + 1, 336 - 12);
}

TEST_F(NoticesTest, BothCardsGiveEqualFrames) {
    // Panel and glass cards must give the same size and the same parts for the same children.
    Column column(300);
    auto* panel = column.add(new PanelCard(8));
    auto* glass = column.add(new GlassCard(8));
    for (KitCard* card : {static_cast<KitCard*>(panel), static_cast<KitCard*>(glass)}) {
        auto* one = new QWidget;
        one->setFixedSize(40, 20);
        auto* two = new QWidget;
        two->setFixedSize(60, 20);
        card->addWidget(one);
        card->addWidget(two);
    }
    column.layOut();
    EXPECT_EQ(panel->size(), glass->size());
    EXPECT_EQ(panel->width(), 300) << "as wide as the container even for narrow content";
    // 12 padding at top and bottom, two 20-high children and 8 spacing between them: 72 in all,
    // although both children are narrower than the 300-wide card.
    EXPECT_EQ(panel->height(), 12 + 20 + 8 + 20 + 12);
    EXPECT_EQ(panel->layoutParts(), glass->layoutParts());
    // The second child sits at y 40 (12 padding + 20 for the first child + 8 spacing) and at x 12,
    // not centred.
    EXPECT_EQ(partNamed(*panel, "child1"), QRectF(12, 40, 60, 20)) << "leading-aligned";
}

TEST_F(NoticesTest, PrivacyLineWrapsWithTheSymbolOnTheFirstLine) {
    // Sized outside any layout through heightForWidth(200); the text wraps to over 40 high, while
    // the symbol stays near the top and the text starts at x 28.
    PrivacyLine line(PrivacyStatement{longText, QStringLiteral("hand.raised")});
    line.resize(200, line.heightForWidth(200));
    EXPECT_GT(line.height(), 40);
    EXPECT_LT(partNamed(line, "symbol").top(), 10);
    EXPECT_EQ(partNamed(line, "text").left(), 28);
}

class ChoiceMenuTest : public test::KitTest {};

TEST_F(ChoiceMenuTest, SelectionOutsideTheOptionsShowsItsLabelWithNothingChecked) {
    // Maps 0 to "Off" and any other number n to "n s", so the tests can tell which value the
    // menu's text came from.
    const auto label = [](const QVariant& value) {
        return value.toInt() == 0 ? QStringLiteral("Off")
                                  : QStringLiteral("%1 s").arg(value.toInt());
    };
    // 7 is not among the options: the text still shows label(7), and no action is checked.
    ChoiceMenu menu({3, 5, 10}, 7, label);
    EXPECT_EQ(menu.text(), QStringLiteral("7 s"));
    for (QAction* action : menu.menu()->actions()) {
        EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
    }
    QVariant picked;
    QObject::connect(&menu, &ChoiceMenu::selectionChanged, [&](const QVariant& v) { picked = v; });
    // The third action carries 10: triggering it emits selectionChanged with 10, relabels the menu
    // and moves the check mark to that action alone.
    menu.menu()->actions()[2]->trigger();
    EXPECT_EQ(picked, QVariant(10));
    EXPECT_EQ(menu.text(), QStringLiteral("10 s"));
    EXPECT_TRUE(menu.menu()->actions()[2]->isChecked());
    EXPECT_FALSE(menu.menu()->actions()[0]->isChecked());

    // With no options the menu has no actions, yet its text still comes from label(0).
    ChoiceMenu empty({}, 0, label);
    EXPECT_EQ(empty.text(), QStringLiteral("Off"));
    EXPECT_TRUE(empty.menu()->actions().isEmpty());
    ChoiceMenu ampersand({QStringLiteral("A & B")}, QStringLiteral("A & B"),
                         [](const QVariant& v) { return v.toString(); });
    // The accessible name keeps the literal ampersand, and the Fixed horizontal policy keeps the
    // menu from stretching in a layout.
    EXPECT_EQ(ampersand.accessibleName(), QStringLiteral("A & B"));
    EXPECT_EQ(ampersand.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed)
        << "keeps its compact width";
}

} // namespace
} // namespace vimble
