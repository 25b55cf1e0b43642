/*
 * Draws a privacy statement as a symbol in a fixed 20-point column followed by wrapping text, both
 * in the privacy green of the current colour scheme. Sizing, layout parts and painting each build
 * a fresh wrapping text block from the current font. Each passes it to layOutLabel with the same
 * frame, symbol side and spacing, so the reported geometry matches what is painted.
 */
#include "OrlinUI/PrivacyLine.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/LabelLayout.h"
#include "OrlinUI/Symbols.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace vimble {
namespace {

// Width of the column kept for the symbol; the text starts this far plus the spacing from the left
// edge.
constexpr qreal privacyLineSymbolFrame = 20;
constexpr qreal privacyLineSpacing = 8;

} // namespace

PrivacyLine::PrivacyLine(QString text, QString symbol, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_symbol(std::move(symbol)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_text);
}

PrivacyLine::PrivacyLine(const PrivacyStatement& statement, QWidget* parent)
    : PrivacyLine(statement.text, statement.symbol, parent) {}

int PrivacyLine::heightForWidth(int width) const {
    const TextBlock text(m_text, font(), TextBlock::Lines::wrap);
    return static_cast<int>(std::ceil(layOutLabel(text, {}, width, privacyLineSymbolFrame,
                                                  Symbols::sideFor(font()), privacyLineSpacing)
                                          .height));
}

QSize PrivacyLine::sizeHint() const {
    const TextBlock text(m_text, font(), TextBlock::Lines::wrap);
    // The preferred width fits the text on one line: text 200 wide gives 20 + 8 + 200 = 228.
    const int width =
        static_cast<int>(privacyLineSymbolFrame + privacyLineSpacing + text.naturalWidth());
    return {width, heightForWidth(width)};
}

QSize PrivacyLine::minimumSizeHint() const {
    // Any width that leaves at least one point for the text is allowed; the height given is that
    // of the one-line preferred width.
    return {static_cast<int>(privacyLineSymbolFrame + privacyLineSpacing) + 1,
            heightForWidth(sizeHint().width())};
}

QList<LayoutPart> PrivacyLine::layoutParts() const {
    const TextBlock text(m_text, font(), TextBlock::Lines::wrap);
    const LabelGeometry geometry = layOutLabel(text, {}, width(), privacyLineSymbolFrame,
                                               Symbols::sideFor(font()), privacyLineSpacing);
    return {{QStringLiteral("symbol"), geometry.symbol}, {QStringLiteral("text"), geometry.text}};
}

void PrivacyLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor green = PrivacyGreen::color(Environment::colorScheme(this));
    const TextBlock text(m_text, font(), TextBlock::Lines::wrap);
    const LabelGeometry geometry = layOutLabel(text, {}, width(), privacyLineSymbolFrame,
                                               Symbols::sideFor(font()), privacyLineSpacing);
    Symbols::paint(painter, geometry.symbol, m_symbol, green);
    text.paint(painter, geometry.text, green);
}

void PrivacyLine::changeEvent(QEvent* event) {
    // Layout depends on the inherited font, so a font change makes the parent layout ask again for
    // sizes.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace vimble
