#pragma once

#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/OrlinBrand.h"

#include <QWidget>

namespace vimble {

class AppIcon;
class ToggleSwitch;

// The top of the menu panel: the app icon, the brand name over a coloured status dot and a status
// line of up to two lines, and the app's on/off switch in a 44-point frame that takes clicks
// anywhere in it.
class PanelHeader : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    PanelHeader(OrlinBrand brand, QString status, AdaptiveColor dotColor, bool isOn,
                bool isSwitchEnabled, QWidget* parent = nullptr);

    void setStatus(const QString& status);
    void setDotColor(const AdaptiveColor& dotColor);
    void setOn(bool on);
    [[nodiscard]] bool isOn() const;
    [[nodiscard]] ToggleSwitch& toggle() const { return *m_switch; }
    [[nodiscard]] QColor dotColor() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

signals:
    // The user flipped the switch.
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QRectF icon;
        QRectF name;
        QRectF dot;
        QRectF status;
        QRectF toggle;
        int height = 0;
    };
    [[nodiscard]] Geometry layOut(int width) const;
    void updateHelp();

    OrlinBrand m_brand;
    QString m_status;
    AdaptiveColor m_dotColor;
    AppIcon* m_icon;
    ToggleSwitch* m_switch;
};

} // namespace vimble
