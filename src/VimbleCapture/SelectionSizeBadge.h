#pragma once

#include "VimbleCapture/SelectionAdornment.h"

#include <QString>

namespace vimble {

// The pixel size of the rectangle being dragged, "W × H", on a glass capsule.
class SelectionSizeBadge : public SelectionAdornment {
    Q_OBJECT
public:
    explicit SelectionSizeBadge(QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const { return m_text; }
    void setText(const QString& text);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace vimble
