/*
 * Tests brand colours, palette tokens, background gradient stops, label contrast, the privacy line
 * and the text roles of the UI kit. Most checks are pure functions of a colour scheme or a colour;
 * the font tests run under the KitTest fixture and compare the pixel sizes and weights that each
 * text role derives from a body font. Parameterised suites take their names from caseName, so each
 * case's name field names the generated test.
 */
#include "OrlinUI/BrandBackground.h"
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/OrlinBrand.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"

#include "KitFixture.h"
#include "support/NamedCase.h"

#include <QFontMetricsF>

#include <cmath>

namespace vimble {
namespace {

using test::caseName;

// The brand colour in floating-point components, and the expected accent for any scheme without an
// override.
const QColor brandColor = QColor::fromRgbF(0.408f, 0.251f, 0.91f);
const QColor darkAccent(132, 96, 245);
const QColor lightAccent(10, 20, 30);

// Optional dark and light overrides passed to OrlinBrand, and the accent each scheme must then
// return.
struct AccentCase {
    const char* name;
    std::optional<QColor> dark;
    std::optional<QColor> light;
    QColor expectedDark;
    QColor expectedLight;
};

class AccentTest : public testing::TestWithParam<AccentCase> {};

TEST_P(AccentTest, FallsBackToTheBrandColour) {
    const AccentCase& c = GetParam();
    const OrlinBrand brand(QStringLiteral("Vimble"), brandColor, OrlinBrand::Connection::offline,
                           c.dark, c.light);
    EXPECT_EQ(brand.accent(ColorScheme::dark), c.expectedDark);
    EXPECT_EQ(brand.accent(ColorScheme::light), c.expectedLight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccentTest,
    testing::Values(AccentCase{"neither", std::nullopt, std::nullopt, brandColor, brandColor},
                    AccentCase{"dark only", darkAccent, std::nullopt, darkAccent, brandColor},
                    AccentCase{"light only", std::nullopt, lightAccent, brandColor, lightAccent},
                    AccentCase{"both", darkAccent, lightAccent, darkAccent, lightAccent}),
    caseName);

TEST(PaletteTest, PrivacyGreenAndWarningPerScheme) {
    EXPECT_EQ(PrivacyGreen::color(ColorScheme::dark), QColor::fromRgbF(0.19f, 0.82f, 0.35f));
    EXPECT_EQ(PrivacyGreen::color(ColorScheme::light), QColor::fromRgbF(0.09f, 0.44f, 0.18f));
    EXPECT_EQ(PrivacyGreen::color(ColorScheme::dark).alphaF(), 1.0f);

    // The light warning is fixed at (184, 80, 0); toRgb makes the comparison ignore the colour's
    // stored spec.
    EXPECT_EQ(BrandPalette::warning(ColorScheme::light).toRgb(), QColor(184, 80, 0));
    // The dark warning follows the platform orange, so only the light value is a fixed number
    // here.
    EXPECT_EQ(BrandPalette::warning(ColorScheme::dark),
              PlatformColors::orange().in(ColorScheme::dark));
    EXPECT_NE(BrandPalette::warning(ColorScheme::dark), BrandPalette::warning(ColorScheme::light));
}

TEST(PaletteTest, TokensArePrimaryAtTheirOpacity) {
    const struct {
        const AdaptiveColor& token;
        double opacity;
    } tokens[] = {{BrandPalette::secondary(), 0.7},
                  {BrandPalette::ring(), 0.55},
                  {BrandPalette::fill(), 0.06},
                  {BrandPalette::hover(), 0.16}};
    // Each token keeps primary's RGB in both schemes and scales primary's alpha by its opacity;
    // for example, fill over an opaque primary has alpha 0.06.
    for (const auto& [token, opacity] : tokens) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QColor primary = PlatformColors::primary().in(scheme);
            const QColor color = token.in(scheme);
            EXPECT_EQ(color.rgb(), primary.rgb());
            EXPECT_NEAR(color.alphaF(), primary.alphaF() * opacity, 1e-4); // 16-bit alpha
        }
    }
    EXPECT_EQ(&BrandPalette::fill(), &BrandPalette::fill()) << "made once and shared";
}

// One scheme flag and brand colour, with the three expected RGB stops, each component in 0 to 1.
struct StopsCase {
    const char* name;
    bool dark;
    std::array<double, 3> brand;
    std::array<BrandBackgroundRecipe::Triple, 3> expected;
};

class BackgroundStopsTest : public testing::TestWithParam<StopsCase> {};

TEST_P(BackgroundStopsTest, MovesTheBaseTowardsTheBrand) {
    const StopsCase& c = GetParam();
    const auto stops = BrandBackgroundRecipe::stops(c.dark, c.brand[0], c.brand[1], c.brand[2]);
    for (int stop = 0; stop < 3; ++stop) {
        for (int component = 0; component < 3; ++component) {
            EXPECT_NEAR(stops[stop][component], c.expected[stop][component], 1e-12)
                << "stop " << stop << " component " << component;
        }
    }
}

// g is the dark base grey, 20 of 255 per channel.
constexpr double g = 20.0 / 255.0;

INSTANTIATE_TEST_SUITE_P(
    Cases, BackgroundStopsTest,
    testing::Values(StopsCase{"dark red",
                              true,
                              {1, 0, 0},
                              {{{g + 0.2 * (1 - g), 0.8 * g, 0.8 * g},
                                {g + 0.1 * (1 - g), 0.9 * g, 0.9 * g},
                                {g, g, g}}}},
                    StopsCase{"light red",
                              false,
                              {1, 0, 0},
                              {{{1, 1 - 0.098, 1 - 0.098}, {1, 1 - 0.049, 1 - 0.049}, {1, 1, 1}}}},
                    StopsCase{"dark brand equal to the base is flat",
                              true,
                              {g, g, g},
                              {{{g, g, g}, {g, g, g}, {g, g, g}}}},
                    StopsCase{"white brand on light is flat",
                              false,
                              {1, 1, 1},
                              {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}}),
    caseName);

struct LabelCase {
    const char* name;
    QColor fill;
    QColor expected;
};

class LabelContrastTest : public testing::TestWithParam<LabelCase> {};

// label returns black or white, whichever contrasts more with the fill by relative luminance.
TEST_P(LabelContrastTest, PicksTheStrongerContrast) {
    EXPECT_EQ(BrandPalette::label(GetParam().fill), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelContrastTest,
                         testing::Values(LabelCase{"white", Qt::white, Qt::black},
                                         LabelCase{"black", Qt::black, Qt::white},
                                         LabelCase{"brand purple", brandColor, Qt::white},
                                         LabelCase{"yellow", QColor(255, 214, 0), Qt::black},
                                         // Linear 0.5 grey has luminance 0.5: black contrasts more.
                                         LabelCase{"mid grey", QColor(188, 188, 188), Qt::black},
                                         LabelCase{"dark grey", QColor(100, 100, 100), Qt::white}),
                         caseName);

TEST(LabelContrastTest, ATieIsWhite) {
    // The luminance whose two contrasts are equal: (L + 0.05)^2 = 0.05 * 1.05.
    const double tie = std::sqrt(0.05 * 1.05) - 0.05;
    // Starting from the tie rounded to float, steps down until L + 0.05 no longer exceeds the
    // root, so below sits at or just under the tie.
    float below = static_cast<float>(tie);
    while (static_cast<double>(below) + 0.05 > std::sqrt(0.0525)) {
        below = std::nextafter(below, 0.0f);
    }
    // Two float steps up land past the tie, on the black side.
    const float above = std::nextafter(std::nextafter(below, 1.0f), 1.0f);
    EXPECT_TRUE(BrandPalette::labelIsWhite(below));
    EXPECT_FALSE(BrandPalette::labelIsWhite(above));
    // Wherever the two contrasts compare equal in double precision, the label is white.
    for (float l = std::nextafter(below, 0.0f); l <= above; l = std::nextafter(l, 1.0f)) {
        const double x = static_cast<double>(l) + 0.05;
        // x / 0.05 is black's contrast ratio and 1.05 / x is white's.
        if (x / 0.05 == 1.05 / x) {
            EXPECT_TRUE(BrandPalette::labelIsWhite(l));
        }
    }
}

TEST(PrivacyLineTest, OnlineOrNetworkClientSaysNoDataCollected) {
    const PrivacyStatement collected{QStringLiteral("No data collected"),
                                     QStringLiteral("hand.raised")};
    const PrivacyStatement offline{QStringLiteral("No internet, no data collected"),
                                   QStringLiteral("network.slash")};
    const OrlinBrand online(QStringLiteral("A"), Qt::red, OrlinBrand::Connection::online);
    const OrlinBrand local(QStringLiteral("B"), Qt::red, OrlinBrand::Connection::offline);
    // An online brand gets the no-data line even when passed false; an offline brand gets it only
    // when told it is a network client.
    EXPECT_EQ(online.privacyLine(false), collected);
    EXPECT_EQ(local.privacyLine(true), collected);
    EXPECT_EQ(local.privacyLine(false), offline);
    // This build carries the update checker.
    EXPECT_TRUE(isNetworkClient());
    // Without an argument the line matches the isNetworkClient() case, true here.
    EXPECT_EQ(local.privacyLine(), collected);
}

class TextRolesTest : public test::KitTest {};

TEST_F(TextRolesTest, SizesFollowTheBodyFont) {
    const struct {
        OrlinFont role;
        int pixels;
        QFont::Weight weight;
    } expected[] = {
        {OrlinFont::title, 26, QFont::Bold},
        {OrlinFont::text, 17, QFont::Normal},
        {OrlinFont::textSemibold, 17, QFont::DemiBold},
        {OrlinFont::support, 15, QFont::Normal},
        {OrlinFont::supportSemibold, 15, QFont::DemiBold},
        {OrlinFont::heading, 13, QFont::DemiBold},
        {OrlinFont::welcomeTitle, 17, QFont::Bold},
        {OrlinFont::mark, 17, QFont::Normal},
        {OrlinFont::detail, 12, QFont::Normal},
        {OrlinFont::detailSemibold, 12, QFont::DemiBold},
        {OrlinFont::keyCap, 12, QFont::DemiBold},
        {OrlinFont::versionLine, 10, QFont::Normal},
        {OrlinFont::footerSymbol, 15, QFont::Normal},
        {OrlinFont::readout, 22, QFont::DemiBold},
    };
    // The table must list every role, so adding one to allCases fails here until its size and
    // weight are added.
    ASSERT_EQ(OrlinFonts::allCases().size(), std::size(expected));
    for (const auto& [role, pixels, weight] : expected) {
        const QFont font = OrlinFonts::font(role);
        EXPECT_EQ(font.pixelSize(), pixels) << OrlinFonts::rawValue(role).toStdString();
        EXPECT_EQ(font.weight(), weight) << OrlinFonts::rawValue(role).toStdString();
    }
    // keyCap and detailSemibold resolve to equal fonts, as do text and mark.
    EXPECT_EQ(OrlinFonts::font(OrlinFont::keyCap), OrlinFonts::font(OrlinFont::detailSemibold));
    EXPECT_EQ(OrlinFonts::font(OrlinFont::text), OrlinFonts::font(OrlinFont::mark));
}

TEST_F(TextRolesTest, BodySizeInPointsCountsAtNinetySixDotsPerInch) {
    QFont points(QStringLiteral("DejaVu Sans"));
    points.setPointSizeF(12);
    // 12 points at 96 dots per inch is 12 * 96 / 72 = 16 pixels of body size; title derived from
    // that body is 29 pixels.
    EXPECT_DOUBLE_EQ(OrlinFonts::bodyPixelSize(points), 16);
    EXPECT_EQ(OrlinFonts::font(OrlinFont::title, points).pixelSize(), 29);
}

TEST_F(TextRolesTest, ReadoutDigitsShareOneAdvance) {
    for (const QString& family : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")}) {
        QFont body(family);
        body.setPixelSize(13);
        // The readout role must give every digit the same advance as 0 in both families, so
        // changing numbers keep their width.
        const QFontMetricsF metrics(OrlinFonts::font(OrlinFont::readout, body));
        const double zero = metrics.horizontalAdvance(QStringLiteral("0"));
        for (const QChar digit : QStringLiteral("123456789")) {
            EXPECT_EQ(metrics.horizontalAdvance(digit), zero) << family.toStdString();
        }
    }
}

} // namespace
} // namespace vimble
