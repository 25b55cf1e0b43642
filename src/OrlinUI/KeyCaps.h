#pragma once

#include "OrlinUI/LayoutParts.h"

#include <QStringList>
#include <QWidget>

namespace vimble {

// A row of key caps showing a key combination, one cap per label, read as one element.
class KeyCaps : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    explicit KeyCaps(QStringList keys = {}, QWidget* parent = nullptr);

    [[nodiscard]] const QStringList& keys() const { return m_keys; }
    void setKeys(const QStringList& keys);

    // The size of one cap: at least 20 by 20; a label of two or more characters (graphemes)
    // gets 8 points on each side, 3 when compact.
    [[nodiscard]] static QSize capSize(const QString& label, const QFont& font,
                                       bool compact = false);

    // The caps as they ask to be; the minimum is the compact form (closer caps, less padding),
    // drawn whenever the widget is narrower than its size hint.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool isCompact() const;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QList<QRect> capRects(bool compact) const;
    [[nodiscard]] static QSize extent(const QList<QRect>& rects);

    QStringList m_keys;
};

} // namespace vimble
