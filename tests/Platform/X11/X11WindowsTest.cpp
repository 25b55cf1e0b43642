// Windows, screens and grabs against a private X server with a window manager.

#include "Platform/X11/X11Windows.h"
#include "Platform/X11/X11Grabber.h"
#include "Platform/X11/X11Screens.h"

#include "X11Support.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vimble::test {
namespace {

// Opaque ARGB colours: a grab in Format_RGB32 reads back with 0xFF in the top byte, so these
// compare equal both through pixel() and as raw 32-bit words.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

// The tray host's panel is a dock that the window manager keeps above everything; the picker
// never offers it, so "front" means the front of the rest.
QList<X11Window> offerable(const QList<X11Window>& windows) {
    // Order is kept, so the first entry is still the frontmost of the windows that are left; an
    // empty input or one with only refused layers gives an empty list.
    QList<X11Window> result;
    for (const X11Window& window : windows) {
        if (window.layer != kRefusedLayer) {
            result << window;
        }
    }
    return result;
}

// Each test runs on the application's own xcb connection and stops in SetUp when the platform is
// not xcb.
class X11E2E : public testing::Test {
protected:
    void SetUp() override {
        m_connection = XcbConnection::fromApplication();
        ASSERT_TRUE(m_connection) << "not running on xcb";
    }

    // Shows the window and waits until the window manager lists it in front and it is painted.
    void showInFront(SolidWindow& window) {
        window.show();
        // Built once and asked again on every poll, so each poll sees the current stacking.
        X11Windows windows(*m_connection);
        ASSERT_TRUE(waitUntil([&] {
            const auto list = offerable(windows.windows());
            return !list.isEmpty() && list.first().id == window.winId();
        })) << "window never came to the front";
        ASSERT_TRUE(waitUntil([&] { return isPainted(*m_connection, window); }))
            << "window never painted";
    }

    std::unique_ptr<XcbConnection> m_connection;
};

TEST_F(X11E2E, ListsTheFrontWindowWithFramePidAndAlpha) {
    SolidWindow window(Qt::red, QRect(200, 150, 300, 200));
    window.setTitle(QStringLiteral("Vimble test — rot"));
    showInFront(window);

    X11Windows windows(*m_connection);
    // The window's own id is passed in, and the entry comes back with ours set; the client
    // rectangle below is built from the requested size at the window's position on the root.
    const auto list = offerable(windows.windows({static_cast<std::uint32_t>(window.winId())}));
    ASSERT_FALSE(list.isEmpty());
    const X11Window& front = list.first();
    const QRect client(rootPosition(*m_connection, window.winId()), QSize(300, 200));
    EXPECT_EQ(front.id, window.winId());
    EXPECT_NE(front.frameId, front.id) << "the window manager's frame is the frame";
    EXPECT_TRUE(front.frame.contains(client)) << "frame does not hold the client";
    // A frame taller than the client shows that the window manager added decoration around it.
    EXPECT_GT(front.frame.height(), client.height()) << "frame without a title bar";
    EXPECT_EQ(front.pid, ::getpid());
    EXPECT_EQ(front.alpha, 1.0);
    EXPECT_EQ(front.layer, 0);
    EXPECT_EQ(front.title, QStringLiteral("Vimble test — rot"));
    EXPECT_TRUE(front.ours);
}

TEST_F(X11E2E, OpacityAndLayersFollowTheWindowsProperties) {
    // Stays-on-top maps to layer 3 and opacity 0.5 to an alpha near 0.5; the Qt::Popup window is
    // expected at layer 101 and in front of it.
    SolidWindow above(Qt::green, QRect(50, 50, 200, 200), Qt::Window | Qt::WindowStaysOnTopHint);
    above.setOpacity(0.5);
    showInFront(above);
    SolidWindow popup(Qt::blue, QRect(400, 400, 120, 80), Qt::Popup);
    popup.show();

    X11Windows windows(*m_connection);
    QList<X11Window> list;
    // The list is assigned inside the predicate, so the checks below use the last poll's list;
    // both windows must be present and the pop-up first.
    ASSERT_TRUE(waitUntil([&] {
        list = offerable(windows.windows());
        return list.size() >= 2 && list.first().id == popup.winId();
    })) << "the pop-up is not listed in front";
    EXPECT_EQ(list[0].layer, 101);
    EXPECT_EQ(list[0].frameId, list[0].id) << "an override-redirect window is its own frame";
    EXPECT_EQ(list[1].id, above.winId());
    EXPECT_EQ(list[1].layer, 3);
    // Compared with a tolerance, not exactly.
    EXPECT_NEAR(list[1].alpha, 0.5, 0.01);
}

TEST_F(X11E2E, ActivatesAWindowThroughTheWindowManager) {
    SolidWindow first(Qt::red, QRect(100, 100, 200, 200));
    showInFront(first);
    SolidWindow second(Qt::blue, QRect(400, 100, 200, 200));
    showInFront(second);
    X11Windows windows(*m_connection);
    // Baseline: the window shown last must be active before the switch, or the switch would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return windows.activeWindow() == second.winId(); }));

    windows.activate(first.winId());
    EXPECT_TRUE(waitUntil([&] { return windows.activeWindow() == first.winId(); }));
    // Activation must also raise the window to the front of the offerable list, not just move
    // focus.
    EXPECT_TRUE(
        waitUntil([&] { return offerable(windows.windows()).first().id == first.winId(); }));
}

TEST_F(X11E2E, GrabOfAWindowsRectangleIsAllItsColour) {
    X11Grabber grabber(*m_connection);
    SolidWindow window(Qt::red, QRect(200, 150, 300, 200));
    showInFront(window);

    const QRect client(rootPosition(*m_connection, window.winId()), QSize(300, 200));
    const QImage image = grabber.grabRect(client);
    ASSERT_EQ(image.size(), client.size());
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(pixelsNotOf(image, image.rect(), kRed), 0);
    // The padding byte is opaque, not whatever the server left there.
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(image.constBits())[0], kRed);
    EXPECT_TRUE(grabber.usesSharedMemory());
}

// Draws straight on the root with core requests, skipping Qt, so the server stores the pixel with
// a zero top byte.
TEST_F(X11E2E, PaddingByteIsOpaqueWhateverTheServerStores) {
    // Core drawing stores the pixel value as given, leaving the unused top byte at 0.
    xcb_connection_t* c = m_connection->get();
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t foreground = 0x00FF0000;
    xcb_create_gc(c, gc, m_connection->root(), XCB_GC_FOREGROUND, &foreground);
    const xcb_rectangle_t area{10, 10, 20, 20};
    xcb_poly_fill_rectangle(c, m_connection->root(), gc, 1, &area);
    xcb_free_gc(c, gc);
    // The reply can only come after the server has handled the fill, so the grab below sees the
    // drawn rectangle.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip

    X11Grabber grabber(*m_connection);
    const QImage image = grabber.grabRect(QRect(10, 10, 20, 20));
    ASSERT_EQ(image.size(), QSize(20, 20));
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(image.constBits());
    EXPECT_EQ(pixels[0], kRed);
    // Index 399 is the last pixel of the 20 × 20 grab; both corners must come back as opaque red.
    EXPECT_EQ(pixels[20 * 20 - 1], kRed);
}

// The cover starts 150 columns into the 300-wide red window, so about 150 × 200 = 30000 of its
// pixels show blue, above the 100 × 200 threshold that proves it is covered.
TEST_F(X11E2E, CoveredWindowStillGrabsItsOwnPixels) {
    X11Grabber grabber(*m_connection);
    SolidWindow below(Qt::red, QRect(100, 100, 300, 200));
    showInFront(below);
    SolidWindow cover(Qt::blue, QRect(250, 100, 300, 200));
    showInFront(cover);

    const QPoint belowAt = rootPosition(*m_connection, below.winId());
    const QImage screen = grabber.grabRect(QRect(belowAt, QSize(300, 200)));
    ASSERT_GT(pixelsNotOf(screen, screen.rect(), kRed), 100 * 200) << "the window is not covered";

    // Index 1, since the cover is now in front; the grab is expected to be the size of the frame,
    // with the client offset inside it.
    const X11Window frame = offerable(X11Windows(*m_connection).windows()).at(1);
    ASSERT_EQ(frame.id, below.winId());
    const QImage image = grabber.grabWindow(below.winId());
    ASSERT_EQ(image.size(), frame.frame.size());
    const QRect clientInFrame(belowAt - frame.frame.topLeft(), QSize(300, 200));
    EXPECT_EQ(pixelsNotOf(image, clientInFrame, kRed), 0);
    // The point 200 columns right of the red window's origin lies inside the cover, so the screen
    // there is blue while the window grab still shows red.
    EXPECT_EQ(pixelsNotOf(grabber.grabRect(QRect(belowAt + QPoint(200, 50), QSize(10, 10))),
                          QRect(0, 0, 10, 10), kBlue),
              0)
        << "the screen itself shows the cover";
}

// Frames are asked for many windows together; each still climbs to its own child of the root.
TEST_F(X11E2E, FramesOfSeveralWindowsAtOnce) {
    SolidWindow left(Qt::red, QRect(100, 100, 200, 150));
    showInFront(left);
    SolidWindow right(Qt::blue, QRect(400, 100, 200, 150));
    showInFront(right);
    SolidWindow popup(Qt::green, QRect(700, 100, 120, 80), Qt::ToolTip);
    popup.show();
    ASSERT_TRUE(waitUntil([&] { return isPainted(*m_connection, popup); }));
    // An id with no window behind it.
    const std::uint32_t gone = 0x7fffff;

    X11Windows windows(*m_connection);
    const auto leftId = static_cast<std::uint32_t>(left.winId());
    const auto rightId = static_cast<std::uint32_t>(right.winId());
    const auto popupId = static_cast<std::uint32_t>(popup.winId());
    const QHash<std::uint32_t, std::uint32_t> frames =
        windows.framesOf({leftId, rightId, popupId, gone, leftId});

    // Five ids with leftId twice give four keys: duplicates collapse into one entry.
    ASSERT_EQ(frames.size(), 4);
    for (const std::uint32_t managed : {leftId, rightId}) {
        const std::uint32_t frame = frames.value(managed);
        EXPECT_NE(frame, managed) << "a managed window sits in the window manager's frame";
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(
            m_connection->get(), xcb_query_tree(m_connection->get(), frame), nullptr));
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->parent, m_connection->root()) << "the frame is a child of the root";
        EXPECT_EQ(windows.frameOf(managed), frame);
    }
    EXPECT_NE(frames.value(leftId), frames.value(rightId));
    // The frame is each window's child of the root, so an override-redirect pop-up maps to itself
    // and an id with no window maps back to itself.
    EXPECT_EQ(frames.value(popupId), popupId) << "a pop-up is its own frame";
    EXPECT_EQ(frames.value(gone), gone) << "a gone window answers itself";
}

TEST_F(X11E2E, GrabOfAGoneWindowIsNull) {
    X11Grabber grabber(*m_connection);
    // A window that does not exist grabs as a null image, not an empty or black one.
    EXPECT_TRUE(grabber.grabWindow(0x7fffff).isNull());
}

struct RectCase {
    const char* name;
    QRect rect;
    QSize size; // 0 × 0: nothing to grab
};

// Runs every RectCase over the X11E2E fixture.
class X11GrabRectE2E : public X11E2E, public testing::WithParamInterface<RectCase> {};

TEST_P(X11GrabRectE2E, ClipsToTheRoot) {
    const RectCase& c = GetParam();
    X11Grabber grabber(*m_connection);
    // A frameless red window of the screen's full 1920 × 1080 size, so every pixel inside the root
    // is red and clipping alone decides the size.
    SolidWindow window(Qt::red, QRect(0, 0, 1920, 1080), Qt::Window | Qt::FramelessWindowHint);
    showInFront(window);
    const QImage image = grabber.grabRect(c.rect);
    // Worked cases: {-10, -20, 30, 25} spans x -10…19 and y -20…4, clipped to 0…19 × 0…4, giving
    // 20 × 5; {1900, 1070, 50, 50} keeps x 1900…1919 and y 1070…1079, giving 20 × 10; a rectangle
    // wholly outside or of zero width gives 0 × 0.
    ASSERT_EQ(image.size(), c.size);
    // An empty image has no pixels to check.
    if (!c.size.isEmpty()) {
        EXPECT_EQ(pixelsNotOf(image, image.rect(), kRed), 0);
    }
}

const RectCase kRectCases[] = {
    {"odd size", {333, 217, 33, 17}, {33, 17}},
    {"single pixel", {5, 7, 1, 1}, {1, 1}},
    {"over the top left corner", {-10, -20, 30, 25}, {20, 5}},
    {"over the bottom right corner", {1900, 1070, 50, 50}, {20, 10}},
    {"outside", {1920, 0, 10, 10}, {0, 0}},
    {"empty", {10, 10, 0, 5}, {0, 0}},
};

// caseName labels each instance from the case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, X11GrabRectE2E, testing::ValuesIn(kRectCases), caseName);

// A window whose every row has a colour of its own, so that a row in the wrong place shows.
class RowsWindow : public QRasterWindow {
public:
    explicit RowsWindow(const QRect& geometry) {
        setFlags(Qt::Window | Qt::FramelessWindowHint);
        setGeometry(geometry);
    }

    // Red is the row's low byte, green 60 for each 256 rows, blue fixed: row 300 is (44, 60, 77)
    // and row 44 is (44, 0, 77), so every row below 1080 has a colour of its own.
    static QRgb rowColour(int y) { return qRgb(y & 0xFF, (y >> 8) * 60, 77); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int y = 0; y < height(); ++y) {
            painter.fillRect(0, y, width(), 1, QColor(rowColour(y)));
        }
    }
};

// A large grab is copied in strips of rows side by side; each part of it must match a grab of
// that part alone (small enough to be copied in one piece).
TEST_F(X11E2E, LargeGrabMatchesGrabsOfItsParts) {
    X11Grabber grabber(*m_connection);
    RowsWindow window(QRect(0, 0, 1920, 1080));
    window.show();
    // Polls a 1 × 1 grab at the window's origin until it shows row 0's colour.
    ASSERT_TRUE(waitUntil([&] {
        const QImage top =
            grabber.grabRect(QRect(rootPosition(*m_connection, window.winId()), QSize(1, 1)));
        return !top.isNull() && top.pixel(0, 0) == RowsWindow::rowColour(0);
    })) << "window never painted";
    const QPoint origin = rootPosition(*m_connection, window.winId());
    // Runs from the window's position to the root's bottom-right corner, so an offset placement
    // shrinks the grab instead of pushing it past the root.
    const QRect all(origin, QSize(1920, 1080) - QSize(origin.x(), origin.y()));
    const QImage whole = grabber.grabRect(all);
    ASSERT_EQ(whole.size(), all.size());

    // Checks the first rows, the rows next to 128 and 512, some rows in between, and the last row.
    for (const int y : {0, 1, 67, 127, 128, 129, 500, 511, 512, 700, all.height() - 1}) {
        const QRect row(all.x(), all.y() + y, all.width(), 1);
        const QImage alone = grabber.grabRect(row);
        ASSERT_EQ(alone.size(), QSize(all.width(), 1));
        // The row is moved into the whole grab's coordinates before it is copied out.
        EXPECT_EQ(whole.copy(row.translated(-all.topLeft())), alone) << "row " << y;
        if (y < 1000) { // above the tray's panel at the bottom
            // The colour check also shows that the row landed at the right height, which matching
            // a row grabbed alone cannot show.
            EXPECT_EQ(whole.pixel(all.width() / 2, y), RowsWindow::rowColour(y)) << "row " << y;
        }
    }
}

TEST_F(X11E2E, CursorImageHotSpotAndPosition) {
    ASSERT_TRUE(
        xdotool({QStringLiteral("mousemove"), QStringLiteral("123"), QStringLiteral("45")}));
    X11Grabber grabber(*m_connection);
    const auto cursor = grabber.cursor();
    ASSERT_TRUE(cursor.has_value());
    EXPECT_FALSE(cursor->image.isNull());
    EXPECT_TRUE(cursor->image.rect().contains(cursor->hotSpot));
    EXPECT_EQ(cursor->position, QPoint(123, 45));
}

TEST_F(X11E2E, ScreensComeFromRandR) {
    X11Screens screens(*m_connection);
    const auto list = screens.screens();
    // Expects one RandR output, the 1920 × 1080 screen that the grab cases clip against.
    ASSERT_EQ(list.size(), 1);
    const X11Screen& screen = list.first();
    EXPECT_NE(screen.displayId, 0u);
    EXPECT_EQ(screen.geometry, QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(screen.primary);
    EXPECT_EQ(screen.scale, 1.0);
    EXPECT_TRUE(screen.geometry.contains(screen.availableGeometry));
    EXPECT_FALSE(screen.availableGeometry.isEmpty());
}

TEST_F(X11E2E, WorkAreaChangeIsNoticed) {
    X11Screens screens(*m_connection);
    int notices = 0;
    QObject::connect(&screens, &X11Screens::changed, [&] { ++notices; });
    // A panel that reserves the top 40 rows shrinks the work area.
    SolidWindow panel(Qt::gray, QRect(0, 0, 1920, 40), Qt::Window | Qt::FramelessWindowHint);
    // Creates the native window without mapping it, so the strut is already set when the window
    // manager sees the map.
    panel.create();
    // _NET_WM_STRUT_PARTIAL order: left, right, top, bottom, then start and end pairs; here top is
    // 40, spanning x 0 to 1919.
    const std::uint32_t strut[12] = {0, 0, 40, 0, 0, 0, 0, 0, 0, 1919, 0, 0};
    xcb_change_property(m_connection->get(), XCB_PROP_MODE_REPLACE, panel.winId(),
                        m_connection->atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                        strut);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return notices > 0; })) << "no change notice";
    // A notice alone is not enough: the work area must actually start at row 40.
    EXPECT_TRUE(waitUntil([&] { return screens.screens().first().availableGeometry.top() == 40; }));
}

} // namespace
} // namespace vimble::test
