/*
 * Tests SystemColorScheme, which chooses light or dark from a stated-preference callback, or from
 * the palette's window colour when that callback returns nullopt. Widgets passed to follow get
 * that scheme through Environment. The fixture saves the application palette when it is built and
 * restores it in TearDown, since each test changes it.
 */
#include "OrlinUI/SystemColorScheme.h"
#include "OrlinUI/Environment.h"

#include "KitFixture.h"

#include <QApplication>
#include <QWidget>

namespace vimble {
namespace {

class SystemColorSchemeTest : public test::KitTest {
protected:
    void TearDown() override { QApplication::setPalette(m_original); }

    static void useWindowColour(const QColor& color) {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, color);
        QApplication::setPalette(palette);
    }

    QPalette m_original = QApplication::palette();
};

TEST_F(SystemColorSchemeTest, WithoutAPreferenceFollowsThePaletteIntoWindows) {
    useWindowColour(Qt::white);
    // The callback returns no preference, so only the palette decides.
    SystemColorScheme system([] { return std::nullopt; });
    QWidget window;
    system.follow(&window);
    EXPECT_EQ(Environment::colorScheme(&window), ColorScheme::light);
    int changes = 0;
    QObject::connect(&system, &SystemColorScheme::schemeChanged, [&] { ++changes; });
    // A dark window colour turns the scheme dark, and the followed window changes with no explicit
    // refresh.
    useWindowColour(QColor(30, 30, 30));
    EXPECT_EQ(system.scheme(), ColorScheme::dark);
    EXPECT_EQ(Environment::colorScheme(&window), ColorScheme::dark);
    // Still dark, so schemeChanged fires once across both palette changes.
    useWindowColour(QColor(40, 40, 40));
    EXPECT_EQ(changes, 1) << "only a change is announced";
}

TEST_F(SystemColorSchemeTest, AStatedPreferenceWinsOverThePalette) {
    useWindowColour(Qt::white);
    // The stated dark wins over a white palette; once the callback returns nullopt, refresh falls
    // back to the palette and gives light.
    std::optional<ColorScheme> stated = ColorScheme::dark;
    SystemColorScheme system([&] { return stated; });
    EXPECT_EQ(system.scheme(), ColorScheme::dark);
    stated = std::nullopt;
    system.refresh();
    EXPECT_EQ(system.scheme(), ColorScheme::light);
}

} // namespace
} // namespace vimble
