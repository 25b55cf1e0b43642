#pragma once

#include <QAbstractButton>
#include <QColor>

namespace vimble {

// One round control of a card: a white symbol on a filled circle with a faint white rim. Its
// title is its tooltip and accessible name. It never takes focus, so the card keeps it.
class ShelfButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 24;

    ShelfButton(QString symbol, const QString& title, QColor color, QWidget* parent = nullptr);

    [[nodiscard]] const QString& symbol() const { return m_symbol; }
    [[nodiscard]] const QColor& color() const { return m_color; }
    [[nodiscard]] QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_color;
};

} // namespace vimble
