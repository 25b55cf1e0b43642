#pragma once

#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/OrlinBrand.h"
#include "OrlinUI/UpdateNotifier.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace vimble {

// Offers an update: "Version X is here" after a download symbol in the brand's accent, how to
// install it, and the buttons "Download" (opens the link; the card stays) and "Not now" (runs
// setAside). On the kit's faint fill, as wide as it is given.
class UpdateCard : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    using OpenURL = std::function<void(const QUrl&)>;

    // openURL defaults to the desktop's URL handler.
    UpdateCard(OrlinBrand brand, AvailableUpdate update, std::function<void()> setAside,
               QWidget* parent = nullptr, OpenURL openURL = {});

    [[nodiscard]] const AvailableUpdate& update() const { return m_update; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] static QString message();
    [[nodiscard]] QPushButton* downloadButton() const { return m_download; }
    [[nodiscard]] QPushButton* notNowButton() const { return m_notNow; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QRectF symbol;
        QRectF title;
        QRectF message;
        QRectF download;
        QRectF notNow;
        int height = 0;
    };
    [[nodiscard]] Geometry layOut(int width) const;

    OrlinBrand m_brand;
    AvailableUpdate m_update;
    QPushButton* m_download;
    QPushButton* m_notNow;
};

} // namespace vimble
