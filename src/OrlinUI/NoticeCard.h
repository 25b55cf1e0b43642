#pragma once

#include "OrlinUI/LayoutParts.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace vimble {

// A condition that needs the user: a symbol and title, a message that wraps, and the caller's
// small action buttons, on an orange-washed card as wide as it is given.
class NoticeCard : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    // The card takes ownership of the actions.
    NoticeCard(QString symbol, QString title, QString message, QList<QWidget*> actions = {},
               QWidget* parent = nullptr);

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
        QList<QRectF> actions;
        int height = 0;
    };
    [[nodiscard]] Geometry layOut(int width) const;

    QString m_symbol;
    QString m_title;
    QString m_message;
    QList<QPointer<QWidget>> m_actions;
};

} // namespace vimble
