#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QWidget;

namespace vimble {

enum class TextSize;

// The kit's text roles. Every view takes its fonts through these.
enum class OrlinFont {
    title,
    text,
    textSemibold,
    support,
    supportSemibold,
    heading,
    welcomeTitle,
    mark,
    detail,
    detailSemibold,
    keyCap,
    versionLine,
    footerSymbol,
    readout,
};

namespace OrlinFonts {

[[nodiscard]] const QList<OrlinFont>& allCases();
[[nodiscard]] QString rawValue(OrlinFont role);

// The body text size of the desktop in pixels: the application font's, 13 when it has none.
[[nodiscard]] double bodyPixelSize(const QFont& body);

// The role's font, sized from the application's body font.
[[nodiscard]] QFont font(OrlinFont role);
// The role's font over a given body font: large title +13 px bold, title +9, title 2 +4,
// title 3 +2, headline +0 semibold, callout -1, caption -3.
[[nodiscard]] QFont font(OrlinFont role, const QFont& body);
// The role's font at a reader's text size.
[[nodiscard]] QFont font(OrlinFont role, TextSize size);
// The role's font at the text size of the widget's environment.
[[nodiscard]] QFont font(OrlinFont role, const QWidget* widget);

// The font itself when its digits share one advance, else the system's fixed-width family at the
// same size and weight: a running count must not shift what stands beside it.
[[nodiscard]] QFont withEvenDigits(QFont font);

} // namespace OrlinFonts

// Sets the role's font on a widget and, through Qt's font propagation, its children.
void roleFont(QWidget* widget, OrlinFont role);

} // namespace vimble
