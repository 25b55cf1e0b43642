#pragma once

#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/PlainButton.h"

#include <QWidget>

#include <functional>

namespace vimble {

class RoleText;

// The status mark of a permission: the number in a circle of the row's colour while not granted
// (drawn for any number), a green check mark once granted.
class PermissionMark : public QWidget {
    Q_OBJECT
public:
    PermissionMark(int number, bool isGranted, QColor color, QWidget* parent = nullptr);

    [[nodiscard]] bool isGranted() const { return m_isGranted; }
    [[nodiscard]] QColor markColor(ColorScheme scheme) const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_number;
    bool m_isGranted;
    QColor m_color;
};

// One permission of the one-page welcome: its mark, its name (tagged "Optional" when so), why
// it is needed, and while not granted the button that asks for it.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    PermissionRow(int number, bool isGranted, bool isOptional, QString title, QString message,
                  QString action, QColor color, std::function<void()> perform,
                  QWidget* parent = nullptr);

    [[nodiscard]] PermissionMark& mark() const { return *m_mark; }
    // The row's button; null once granted.
    [[nodiscard]] PlainButton* button() const { return m_button; }
    // The "Optional" tag; null when the row is not optional.
    [[nodiscard]] RoleText* optionalTag() const { return m_optional; }

private:
    PermissionMark* m_mark;
    PlainButton* m_button = nullptr;
    RoleText* m_optional = nullptr;
};

} // namespace vimble
