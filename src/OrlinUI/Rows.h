#pragma once

#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/LayoutParts.h"

#include <QPointer>
#include <QWidget>

namespace vimble {

// A compact row: a symbol centred in a 20-point column (so titles of rows line up), a one-line
// title, at least 8 points of space, and a trailing piece at the right edge. At least 32 points
// tall; a taller trailing piece makes it taller, everything centred on it.
class CompactRow : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    [[nodiscard]] const QString& title() const { return m_title; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    // The row takes ownership of the trailing piece.
    CompactRow(QString title, QString symbol, AdaptiveColor symbolColor, QWidget* trailing,
               QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QRectF symbol;
        QRectF title;
        QRectF trailing;
    };
    [[nodiscard]] Geometry layOut(QSize size) const;
    [[nodiscard]] int rowHeight() const;

    QString m_title;
    QString m_symbol;
    AdaptiveColor m_symbolColor;
    QPointer<QWidget> m_trailing;
};

// A setting: its symbol in the secondary colour, its control at the trailing edge.
class SettingRow : public CompactRow {
    Q_OBJECT
public:
    SettingRow(QString title, QString symbol, QWidget* control, QWidget* parent = nullptr);
};

// An action: its symbol in a colour of the caller's choosing, any trailing view.
class ActionRow : public CompactRow {
    Q_OBJECT
public:
    ActionRow(QString title, QString symbol, AdaptiveColor color, QWidget* trailing,
              QWidget* parent = nullptr);
};

class LoginItem;
class ToggleSwitch;

// "Open at Login" with a small switch bound to the login item: it shows the item's flag and
// follows changes made anywhere else; flipping it asks the item to register or unregister.
class OpenAtLoginRow : public SettingRow {
    Q_OBJECT
public:
    OpenAtLoginRow(AdaptiveColor color, LoginItem& login, QWidget* parent = nullptr);

    [[nodiscard]] ToggleSwitch& toggle() const { return *m_switch; }

private:
    ToggleSwitch* m_switch;
};

} // namespace vimble
