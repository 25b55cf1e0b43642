/*
 * Tests OrlinSnapshot. It parses launch arguments into flags, snapshot mode and flag values. It
 * picks a screen by scale ratio, centres a size on a rectangle and empties one defaults domain.
 * Its show puts content in a frameless graphics view that passes hover and paint but drops input.
 * SnapshotArguments puts a program name ahead of each case's arguments. Its TearDown sets the
 * arguments back to empty, so later tests run outside snapshot mode.
 */
#include "OrlinUI/OrlinSnapshot.h"

#include "OrlinUI/PlatformColors.h"
#include "Platform/Storage/FileUserDefaults.h"

#include "support/NamedCase.h"

#include <QGraphicsView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vimble {
namespace {

// arguments are what follows the program name; the three expectations below read the same list.
struct ArgumentsCase {
    const char* name;
    QList<QByteArray> arguments;
    bool dark;                   // hasArgument("--snapshot-dark")
    bool active;                 // isActive()
    std::optional<QString> file; // argumentValue("--snapshot-file")
};

class SnapshotArguments : public testing::TestWithParam<ArgumentsCase> {
protected:
    void TearDown() override { OrlinSnapshot::setLaunchArguments({}); }
};

TEST_P(SnapshotArguments, ExactFlagsPrefixModeAndTheNextArgumentAsValue) {
    const ArgumentsCase& c = GetParam();
    // Program name first, ahead of the case's own arguments.
    QList<QByteArray> arguments{"vimble"};
    arguments << c.arguments;
    OrlinSnapshot::setLaunchArguments(arguments);
    EXPECT_EQ(OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-dark")), c.dark);
    EXPECT_EQ(OrlinSnapshot::isActive(), c.active);
    // Flags match exactly and by case; any argument starting with the lowercase prefix turns
    // snapshot mode on. A value is the next argument even if it looks like a flag, and none when
    // the flag comes last. The first occurrence wins. Bytes that are not UTF-8 read as an empty
    // string, not as no value.
    EXPECT_EQ(OrlinSnapshot::argumentValue(QStringLiteral("--snapshot-file")), c.file);
}

const ArgumentsCase argumentsCases[] = {
    {"none", {}, false, false, std::nullopt},
    {"dark", {"--snapshot-dark"}, true, true, std::nullopt},
    {"longer than dark", {"--snapshot-darker"}, false, true, std::nullopt},
    {"bare prefix", {"--snapshot-"}, false, true, std::nullopt},
    {"other case", {"--Snapshot-dark"}, false, false, std::nullopt},
    {"value is the next argument",
     {"--snapshot-file", "--snapshot-dark"},
     true,
     true,
     QStringLiteral("--snapshot-dark")},
    {"file last", {"--snapshot-dark", "--snapshot-file"}, true, true, std::nullopt},
    {"first occurrence wins",
     {"--snapshot-file", "a.png", "--snapshot-file", "b.png"},
     false,
     true,
     QStringLiteral("a.png")},
    {"not utf-8 reads empty", {"--snapshot-file", QByteArray("x\xff.png")}, false, true, QString()},
    {"utf-8 kept",
     {"--snapshot-file", QByteArray("s\xc3\xa4.png")},
     false,
     true,
     QString::fromUtf8("s\xc3\xa4.png")},
};

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotArguments, testing::ValuesIn(argumentsCases),
                         test::caseName);

TEST(SnapshotTest, PreferredScreenHasTheHighestRatioFirstAmongEquals) {
    EXPECT_EQ(OrlinSnapshot::preferredScreen({}), std::nullopt);
    // preferredScreen takes scale ratios and returns the index of the highest, the first among
    // ties; an empty list gives nullopt. For {1, 2, 1.5, 2} that is index 1.
    EXPECT_EQ(OrlinSnapshot::preferredScreen({1.0, 2.0}), 1);
    EXPECT_EQ(OrlinSnapshot::preferredScreen({2.0, 2.0}), 0);
    EXPECT_EQ(OrlinSnapshot::preferredScreen({1.0, 2.0, 1.5, 2.0}), 1);
    // Worked: x = 100 + (800 − 200)/2 = 400, y = 50 + (600 − 100)/2 = 300.
    EXPECT_EQ(OrlinSnapshot::centredOrigin(QRect(100, 50, 800, 600), QSize(200, 100)),
              QPoint(400, 300));
}

TEST(SnapshotTest, EmptyDefaultsRemovesWhatTheDomainHeldAndNothingElse) {
    const QString domain = QStringLiteral("app.orlin.vimble.snapshot");
    auto own = FileUserDefaults::open(QStringLiteral("app.orlin.vimble"));
    own->setObject(QStringLiteral("seenWelcome"), StoredValue(true));
    FileUserDefaults::open(domain)->setObject(QStringLiteral("numbered"), StoredValue(true));

    // Only the snapshot domain is emptied and returned; a key in the app's own domain survives.
    const auto emptied = OrlinSnapshot::emptyDefaults(domain);
    ASSERT_TRUE(emptied);
    EXPECT_TRUE(emptied->dictionaryRepresentation().empty());
    EXPECT_TRUE(FileUserDefaults::open(domain)->dictionaryRepresentation().empty());
    EXPECT_EQ(FileUserDefaults::open(QStringLiteral("app.orlin.vimble"))
                  ->object(QStringLiteral("seenWelcome")),
              StoredValue(true));
}

TEST(SnapshotTest, APresentedScreenHoversButCannotBeOperated) {
    auto content = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(content.get());
    auto* button = new QPushButton(QStringLiteral("Quit"));
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Taken before show consumes content; the window is expected to be this size times
    // OrlinSnapshot::scale.
    const QSize plate = content->sizeHint();

    auto* window = qobject_cast<QGraphicsView*>(OrlinSnapshot::show(
        std::move(content), QStringLiteral("Vimble"), OrlinSnapshot::Surface::menu));
    ASSERT_NE(window, nullptr);
    // show hands back the window, so the test owns and deletes it.
    const std::unique_ptr<QWidget> owned(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vimble Snapshot"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->size(), plate * OrlinSnapshot::scale);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const QPoint onButton =
        window->mapFromScene(QPointF(button->mapTo(button->window(), button->rect().center())));
    QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, onButton);
    QTest::keyClick(window->viewport(), Qt::Key_Space);
    EXPECT_EQ(clicks, 0);

    for (QEvent::Type type :
         {QEvent::MouseMove, QEvent::Enter, QEvent::Leave, QEvent::HoverMove, QEvent::Paint}) {
        // Pointer motion, enter and leave, hover and paint pass through, so hover still shows.
        EXPECT_FALSE(OrlinSnapshot::dropsEvent(type)) << type;
    }
    for (QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::Wheel, QEvent::KeyPress,
          QEvent::ShortcutOverride, QEvent::ContextMenu, QEvent::TouchBegin, QEvent::Drop}) {
        // Presses, wheel, keys, shortcuts, context menus, touch and drops are all dropped.
        EXPECT_TRUE(OrlinSnapshot::dropsEvent(type)) << type;
    }

    // The plate's corner stays clear; its middle is the window background.
    const QImage picture = window->grab().toImage();
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
}

} // namespace
} // namespace vimble
