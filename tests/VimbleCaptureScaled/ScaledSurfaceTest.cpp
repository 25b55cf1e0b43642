// The surface on a screen of two pixels per point. The scale is set before the test's
// application starts (static initialisation runs before main).

#include "VimbleCapture/SelectionSizeBadge.h"

#include "../VimbleCapture/SurfaceFixture.h"

#include <QScreen>

namespace vimble::test {
namespace {

const bool scaled = qputenv("QT_SCALE_FACTOR", "2");

TEST_F(SurfaceTest, BadgeAndAreaCountPixelsAtTheScreensScale) {
    ASSERT_TRUE(scaled);
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    press({10, 10});
    drag({110.2, 60});
    EXPECT_EQ(surface->badge().text(), QStringLiteral("200 × 100"));
    release({110.2, 60});
    ASSERT_EQ(picker->finished.size(), 1u);
    EXPECT_EQ(picker->finished[0]->asArea()->rect, QRectF(10, 10, 100, 50)) << "pixel-aligned";
}

} // namespace
} // namespace vimble::test
