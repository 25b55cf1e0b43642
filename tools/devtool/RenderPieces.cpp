#include "RenderPieces.h"

#include "OrlinUI/BrandBackground.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/KeyCapLabels.h"
#include "OrlinUI/KeyCaps.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "VimbleCore/CaptureShortcut.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vimble::devtool {
namespace {

// The app's brand colour.
const QColor appBrand = QColor::fromRgbF(0.408f, 0.251f, 0.91f);

// The text roles, one line each, named by the role.
class RolesSheet : public QWidget, public LayoutParts {
public:
    RolesSheet() {
        int y = 0;
        for (OrlinFont role : OrlinFonts::allCases()) {
            const QFontMetricsF metrics(OrlinFonts::font(role));
            const QString name = OrlinFonts::rawValue(role);
            const QSizeF size(std::ceil(metrics.horizontalAdvance(name)),
                              std::ceil(metrics.height()));
            m_lines.append({name, QRectF(QPointF(0, y), size)});
            y += static_cast<int>(size.height()) + 4;
        }
    }

    QSize sizeHint() const override {
        QRectF all;
        for (const LayoutPart& line : m_lines) {
            all |= line.rect;
        }
        return all.size().toSize();
    }

    QList<LayoutPart> layoutParts() const override { return m_lines; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(PlatformColors::primary().in(Environment::colorScheme(this)));
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            painter.setFont(OrlinFonts::font(OrlinFonts::allCases()[i]));
            painter.drawText(m_lines[i].rect, Qt::AlignLeft | Qt::AlignVCenter, m_lines[i].name);
        }
    }

private:
    QList<LayoutPart> m_lines;
};

class SizedBackground : public BrandBackground {
public:
    SizedBackground(QColor brand, QSize size)
        : BrandBackground(brand)
        , m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

QStringList keyCapLabels(const RenderSettings& settings) {
    if (settings.has(QStringLiteral("keys"))) {
        const QString keys = settings.text(QStringLiteral("keys"), {});
        return keys.isEmpty() ? QStringList() : keys.split(QLatin1Char(','));
    }
    const QString shortcut = settings.text(QStringLiteral("shortcut"), QStringLiteral("21:0x300"));
    const QStringList fields = shortcut.split(QLatin1Char(':'));
    bool codeOk = false;
    bool modsOk = false;
    const uint code = fields.value(0).toUInt(&codeOk, 10);
    const uint mods = fields.value(1).toUInt(&modsOk, 16);
    if (fields.size() != 2 || !codeOk || !modsOk) {
        settings.reject(QStringLiteral("shortcut"));
        return {};
    }
    return KeyCapLabels::linux(CaptureShortcut(code, mods).displayParts());
}

} // namespace

QString RenderSettings::text(const QString& name, const QString& fallback) const {
    return m_values.value(name, fallback);
}

void RenderSettings::reject(const QString& name) const {
    m_errors << QStringLiteral("bad value for %1: %2").arg(name, m_values.value(name));
}

int RenderSettings::integer(const QString& name, int fallback, int minimum, int maximum) const {
    if (!has(name)) {
        return fallback;
    }
    bool ok = false;
    const int value = m_values.value(name).toInt(&ok);
    if (!ok || value < minimum || value > maximum) {
        reject(name);
        return fallback;
    }
    return value;
}

bool RenderSettings::flag(const QString& name, bool fallback) const {
    if (!has(name)) {
        return fallback;
    }
    const QString value = m_values.value(name);
    if (value == QLatin1String("true") || value == QLatin1String("1")) {
        return true;
    }
    if (value == QLatin1String("false") || value == QLatin1String("0")) {
        return false;
    }
    reject(name);
    return fallback;
}

QSize RenderSettings::size(const QString& name, QSize fallback) const {
    if (!has(name)) {
        return fallback;
    }
    const QStringList fields = m_values.value(name).split(QLatin1Char('x'));
    bool wOk = false;
    bool hOk = false;
    const int w = fields.value(0).toInt(&wOk);
    const int h = fields.value(1).toInt(&hOk);
    if (fields.size() != 2 || !wOk || !hOk || w < 1 || h < 1 || w > 4096 || h > 4096) {
        reject(name);
        return fallback;
    }
    return {w, h};
}

QColor RenderSettings::color(const QString& name, const QColor& fallback) const {
    if (!has(name)) {
        return fallback;
    }
    const QString value = m_values.value(name);
    bool ok = false;
    const uint rgb = value.toUInt(&ok, 16);
    if (value.size() != 6 || !ok) {
        reject(name);
        return fallback;
    }
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

QString RenderSettings::choice(const QString& name, const QStringList& words) const {
    if (!has(name)) {
        return words.first();
    }
    const QString value = m_values.value(name);
    if (!words.contains(value)) {
        reject(name);
        return words.first();
    }
    return value;
}

QList<LayoutPart> partsOf(const QWidget& piece) {
    if (const auto* reporting = dynamic_cast<const LayoutParts*>(&piece)) {
        return reporting->layoutParts();
    }
    return {};
}

const QList<RenderPiece>& renderPieces() {
    static const QList<RenderPiece> pieces{
        {QStringLiteral("background"),
         {QStringLiteral("brand"), QStringLiteral("size")},
         false,
         false,
         [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
             return std::make_unique<SizedBackground>(
                 s.color(QStringLiteral("brand"), appBrand),
                 s.size(QStringLiteral("size"), QSize(368, 400)));
         }},
        {QStringLiteral("roles"),
         {},
         false,
         false,
         [](const RenderSettings&) -> std::unique_ptr<QWidget> {
             return std::make_unique<RolesSheet>();
         }},
        {QStringLiteral("keycaps"),
         {QStringLiteral("keys"), QStringLiteral("shortcut")},
         false,
         true,
         [](const RenderSettings& s) -> std::unique_ptr<QWidget> {
             return std::make_unique<KeyCaps>(keyCapLabels(s));
         }},
    };
    return pieces;
}

} // namespace vimble::devtool
