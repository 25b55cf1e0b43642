/*
 * Turns each text role into a font by taking a body font and applying that role's pixel offset and
 * weight from one fixed table. The same table also supplies each role's raw name and the order in
 * which allCases lists the roles. font(role, body) is the core: it sets the pixel size to the
 * body's pixel size plus the role's step, rounded, and then the weight. Only the readout role is
 * also passed through withEvenDigits. The TextSize and widget overloads start from the application
 * font and then scale the result for the reader's text size.
 */
#include "OrlinUI/OrlinFont.h"

#include "OrlinUI/Environment.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QWidget>

namespace vimble::OrlinFonts {
namespace {

// One row of the role table: the role, the text rawValue returns for it, its pixel offset from the
// body size, and its weight.
struct RoleStyle {
    OrlinFont role;
    const char* name;
    double sizeStep; // pixels above the body size
    QFont::Weight weight;
};

// Pixel offsets added to the body size, named by scale step rather than by role; roles reach them
// only through the table. With a 13 px body, the title role gets 26 px and versionLine gets 10 px.
constexpr double largeTitle = 13;
constexpr double titleStyle = 9;
constexpr double title2 = 4;
constexpr double title3 = 2;
constexpr double headline = 0;
constexpr double callout = -1;
constexpr double caption = -3;

// Lists each of the fourteen roles exactly once, and this order is the order of allCases.
constexpr RoleStyle styles[] = {
    {OrlinFont::title, "title", largeTitle, QFont::Bold},
    {OrlinFont::text, "text", title2, QFont::Normal},
    {OrlinFont::textSemibold, "textSemibold", title2, QFont::DemiBold},
    {OrlinFont::support, "support", title3, QFont::Normal},
    {OrlinFont::supportSemibold, "supportSemibold", title3, QFont::DemiBold},
    {OrlinFont::heading, "heading", headline, QFont::DemiBold},
    {OrlinFont::welcomeTitle, "welcomeTitle", title2, QFont::Bold},
    {OrlinFont::mark, "mark", title2, QFont::Normal},
    {OrlinFont::detail, "detail", callout, QFont::Normal},
    {OrlinFont::detailSemibold, "detailSemibold", callout, QFont::DemiBold},
    {OrlinFont::keyCap, "keyCap", callout, QFont::DemiBold},
    {OrlinFont::versionLine, "versionLine", caption, QFont::Normal},
    {OrlinFont::footerSymbol, "footerSymbol", title3, QFont::Normal},
    {OrlinFont::readout, "readout", titleStyle, QFont::DemiBold},
};

// A linear search of the table; a value not in the table gets the first row, the title style.
const RoleStyle& styleOf(OrlinFont role) {
    for (const RoleStyle& style : styles) {
        if (style.role == role) {
            return style;
        }
    }
    return styles[0];
}

// Compares the advance of each of '1' to '9' exactly against the advance of '0', so any difference
// at all, however small, counts as uneven.
bool digitsShareOneAdvance(const QFont& font) {
    const QFontMetricsF metrics(font);
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) {
            return false;
        }
    }
    return true;
}

} // namespace

// Built once, on first call, in table order; later calls return the same list.
const QList<OrlinFont>& allCases() {
    static const QList<OrlinFont> cases = [] {
        QList<OrlinFont> list;
        for (const RoleStyle& style : styles) {
            list << style.role;
        }
        return list;
    }();
    return cases;
}

QString rawValue(OrlinFont role) {
    return QString::fromLatin1(styleOf(role).name);
}

// Prefers an explicit pixel size, then a point size converted at 96/72, so 9 pt gives 12 px and
// 10.5 pt gives 14 px. When neither size is positive it falls back to 13.
double bodyPixelSize(const QFont& body) {
    if (body.pixelSize() > 0) {
        return body.pixelSize();
    }
    if (body.pointSizeF() > 0) {
        // Desktop font sizes are points at 96 logical dots per inch.
        return body.pointSizeF() * 96.0 / 72.0;
    }
    return 13;
}

QFont font(OrlinFont role) {
    return font(role, QGuiApplication::font());
}

QFont font(OrlinFont role, const QFont& body) {
    const RoleStyle& style = styleOf(role);
    QFont result = body;
    // Rounds only after adding the step. A 10 pt body is 13.33 px, so support (+2) becomes 15 px
    // and detail (−1) becomes 12 px.
    result.setPixelSize(qRound(bodyPixelSize(body) + style.sizeStep));
    result.setWeight(style.weight);
    // The readout role's size and weight are set first, so the even-digit check measures the font
    // as it will actually be shown.
    return role == OrlinFont::readout ? withEvenDigits(result) : result;
}

// Only the family list is replaced, so the pixel size and weight already set on the font carry
// over to the fixed-width family.
QFont withEvenDigits(QFont font) {
    if (!digitsShareOneAdvance(font)) {
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Some fonts report an empty families() list, so the single family() name is used instead.
        font.setFamilies(fixed.families().isEmpty() ? QStringList{fixed.family()}
                                                    : fixed.families());
    }
    return font;
}

// Starts from the application font, not from any widget's own font. The large size keeps the
// role's base pixel size unscaled.
QFont font(OrlinFont role, TextSize size) {
    QFont result = font(role);
    if (size != TextSize::large) {
        result.setPixelSize(qRound(result.pixelSize() * textScale(size)));
    }
    return result;
}

// The text size comes from the widget's environment, while the body font is still the
// application's.
QFont font(OrlinFont role, const QWidget* widget) {
    return font(role, Environment::textSize(widget));
}

} // namespace vimble::OrlinFonts

namespace vimble {

// Sizes from the application font rather than the widget's current font, so calling it repeatedly
// does not compound the offset.
void roleFont(QWidget* widget, OrlinFont role) {
    widget->setFont(OrlinFonts::font(role));
}

} // namespace vimble
