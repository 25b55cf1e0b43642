#pragma once

#include "OrlinUI/LayoutParts.h"

#include <QWidget>

class QVBoxLayout;

namespace vimble {

// A column of content, leading-aligned with the given spacing, inset 12 points, as wide as the
// container allows, on a rounded surface of radius 16. The two cards differ only in the surface.
class KitCard : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    // The card takes ownership of the content.
    void addWidget(QWidget* child);

    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    KitCard(int spacing, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    virtual void paintSurface(QPainter& painter, const QRectF& rect) = 0;

private:
    QVBoxLayout* m_column;
};

// On the kit's faint fill.
class PanelCard : public KitCard {
    Q_OBJECT
public:
    explicit PanelCard(int spacing, QWidget* parent = nullptr);

protected:
    void paintSurface(QPainter& painter, const QRectF& rect) override;
};

// On glass: the window colour, translucent, with a hairline border.
class GlassCard : public KitCard {
    Q_OBJECT
public:
    explicit GlassCard(int spacing, QWidget* parent = nullptr);

protected:
    void paintSurface(QPainter& painter, const QRectF& rect) override;
};

} // namespace vimble
