#pragma once

#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/OrlinFont.h"

#include <QWidget>

namespace vimble {

// Plain text in a text role, wrapped onto as many lines as the width needs and never cut; its
// font follows the text size of its environment. Markup-like text is shown as it is. It reads as
// one accessibility element named by its text.
class RoleText : public QWidget {
    Q_OBJECT
public:
    RoleText(QString text, OrlinFont role, AdaptiveColor color, QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const { return m_text; }
    void setText(const QString& text);
    [[nodiscard]] OrlinFont role() const { return m_role; }
    void setRole(OrlinFont role);
    void setColor(const AdaptiveColor& color);
    // The font the text is drawn in now.
    [[nodiscard]] QFont roleFontNow() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    OrlinFont m_role;
    AdaptiveColor m_color;
};

} // namespace vimble
