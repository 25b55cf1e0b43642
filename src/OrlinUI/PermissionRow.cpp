/*
 * Builds one row of a permission list: a fixed-size mark, then a column with the title line, the
 * explanation and, only while not granted, a bordered button that runs the caller's callback. The
 * mark paints either a check symbol or its own circled number, sized from the current font. The
 * row offers no setter, so the mark, the accessible name and the presence of the button all
 * reflect the isGranted passed to the constructor.
 */
#include "OrlinUI/PermissionRow.h"

#include "OrlinUI/BorderedButton.h"
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vimble {
namespace {

constexpr int permissionRowRowSpacing = 12;
constexpr int permissionRowColumnSpacing = 4;
constexpr int tagSpacing = 8;
constexpr int permissionRowButtonInset = 4;

} // namespace

PermissionMark::PermissionMark(int number, bool isGranted, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_number(number)
    , m_isGranted(isGranted)
    , m_color(std::move(color)) {
    setFont(OrlinFonts::font(OrlinFont::text));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The number is only painted, so the accessible name states the grant state instead.
    setAccessibleName(isGranted ? tr("Allowed") : tr("Not allowed yet"));
}

QColor PermissionMark::markColor(ColorScheme scheme) const {
    return m_isGranted ? PrivacyGreen::color(scheme) : m_color;
}

QSize PermissionMark::sizeHint() const {
    // A square whose side follows the current font, so the mark scales with the text.
    const int side = Symbols::sideFor(font());
    return {side, side};
}

void PermissionMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    // Centres the largest square that fits, so the circle stays round if the widget is given a
    // non-square size.
    const qreal side = std::min(width(), height());
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    if (m_isGranted) {
        Symbols::paint(painter, square, QStringLiteral("checkmark.circle.fill"), markColor(scheme));
        return;
    }
    // Our own circled number, so that every number has one.
    const qreal stroke = std::max<qreal>(1.0, side / 14);
    painter.setPen(QPen(m_color, stroke));
    painter.setBrush(Qt::NoBrush);
    // Inset by a whole stroke so the pen, which is centred on the ellipse's edge, is not clipped
    // at the widget's border.
    painter.drawEllipse(square.adjusted(stroke, stroke, -stroke, -stroke));
    const QString digits = QString::number(m_number);
    QFont numberFont = font();
    numberFont.setWeight(QFont::DemiBold);
    // Two or more digits get a smaller font to fit the circle: a side of 28 gives 15 px for "3"
    // and 12 px for "12", and never less than 6 px.
    numberFont.setPixelSize(std::max(6, qRound(side * (digits.size() > 1 ? 0.42 : 0.55))));
    painter.setFont(numberFont);
    painter.drawText(square, Qt::AlignCenter, digits);
}

PermissionRow::PermissionRow(int number, bool isGranted, bool isOptional, QString title,
                             QString message, QString action, QColor color,
                             std::function<void()> perform, QWidget* parent)
    : QWidget(parent)
    , m_mark(new PermissionMark(number, isGranted, std::move(color))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(permissionRowRowSpacing);
    // Top-aligned so the mark stays beside the title rather than centring against a tall message.
    row->addWidget(m_mark, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(permissionRowColumnSpacing);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(tagSpacing);
    auto* name = new RoleText(title, OrlinFont::heading, PlatformColors::primary());
    // Title and tag are bottom-aligned so text of two sizes sits on one line.
    heading->addWidget(name, 0, Qt::AlignBottom);
    if (isOptional) {
        m_optional = new RoleText(tr("Optional"), OrlinFont::detail, BrandPalette::secondary());
        // A fixed width keeps the tag from being stretched; the stretch after it takes the spare
        // width.
        m_optional->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        heading->addWidget(m_optional, 0, Qt::AlignBottom);
    }
    heading->addStretch(1);
    column->addLayout(heading);
    column->addWidget(new RoleText(message, OrlinFont::detail, BrandPalette::secondary()));
    if (!isGranted) {
        auto* button = new BorderedButton(action);
        // The callback is moved into the lambda; an empty function makes the click do nothing.
        connect(button, &QAbstractButton::clicked, this, [perform = std::move(perform)] {
            if (perform) {
                perform();
            }
        });
        m_button = button;
        auto* inset = new QVBoxLayout;
        // A top margin adds space between the message and the button on top of the column's
        // spacing.
        inset->setContentsMargins(0, permissionRowButtonInset, 0, 0);
        inset->addWidget(button, 0, Qt::AlignLeft);
        column->addLayout(inset);
    }
    // Stretch 1 gives the text column all remaining width while the mark keeps its fixed size.
    row->addLayout(column, 1);
    setAccessibleName(title);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets an enclosing layout ask for the row's height at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace vimble
