#pragma once

#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/LayoutParts.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vimble {

class LoginItem;
class RoleText;
class ToggleSwitch;

// A titled card of a preferences page: the title in the semibold title 2 role, 8 points above a
// card on the kit's faint fill (radius 16), whose rows follow one another without gaps, inset 8
// points above and below and 16 at the sides.
class PreferencesGroup : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    explicit PreferencesGroup(const QString& title, QWidget* parent = nullptr);

    // The group takes ownership of the row.
    void addRow(QWidget* row);
    [[nodiscard]] QWidget* card() const { return m_card; }

    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

private:
    RoleText* m_title;
    QWidget* m_card;
    QVBoxLayout* m_rows;
};

// A title, an optional note below it, and a control: side by side (12 apart, the control at its
// own size after the text), or, at an accessibility text size, the text above the control at
// the trailing edge (8 apart). Padded 8 above and below with a note, 4 without; at least 44
// high. Texts wrap rather than being cut. When the control is named, it carries the title for
// assistive technology and the note as its description, and the texts are not read.
class PreferencesRow : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 44;

    // The row takes ownership of the control.
    PreferencesRow(QString title, std::optional<QString> note, bool controlIsNamed,
                   QWidget* control, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* control() const { return m_control; }
    [[nodiscard]] bool isStacked() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QRectF title;
        QRectF note;
        QRect control;
        int height = 0;
    };
    [[nodiscard]] Geometry layOut(int width) const;
    [[nodiscard]] QSize controlSize() const;

    QString m_title;
    std::optional<QString> m_note;
    bool m_controlIsNamed;
    QPointer<QWidget> m_control;
};

// A row whose control is the kit's switch, named by the row's title.
class PreferencesToggleRow : public PreferencesRow {
    Q_OBJECT
public:
    PreferencesToggleRow(QString title, std::optional<QString> note, bool isOn,
                         QWidget* parent = nullptr);

    [[nodiscard]] ToggleSwitch& toggle() const { return *m_switch; }
    void setOn(bool on);

signals:
    // The user flipped the switch.
    void toggled(bool on);

private:
    ToggleSwitch* m_switch;
};

// "Open at Login": the switch shows the login item's flag and follows every change of it;
// flipping it asks the item to register or unregister.
class PreferencesLoginRow : public PreferencesToggleRow {
    Q_OBJECT
public:
    explicit PreferencesLoginRow(LoginItem& login, QWidget* parent = nullptr);
};

// A title in the secondary colour and a value at the trailing edge, on their first baselines;
// read together. At least 32 high.
class PreferencesValueRow : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    PreferencesValueRow(QString title, QString value, QWidget* parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Geometry {
        QRectF title;
        QRectF value;
        int height = 0;
    };
    [[nodiscard]] Geometry layOut(int width) const;

    QString m_title;
    QString m_value;
};

enum class PreferencesStatus { good, info, warning, waiting };

// A status symbol, a title with an optional detail, and an optional action below them.
class PreferencesStatusRow : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    // The row takes ownership of the action.
    PreferencesStatusRow(PreferencesStatus status, QString title, std::optional<QString> detail,
                         QWidget* action = nullptr, QWidget* parent = nullptr);

    [[nodiscard]] static QString symbolOf(PreferencesStatus status);
    // The symbol's colour; a good status takes the tint.
    [[nodiscard]] QColor symbolColor(ColorScheme scheme) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QRectF icon;
        QRectF title;
        QRectF detail;
        QRect action;
        int height = 0;
    };
    [[nodiscard]] Geometry layOut(int width) const;
    [[nodiscard]] QFont titleFont() const;

    PreferencesStatus m_status;
    QString m_title;
    std::optional<QString> m_detail;
    QPointer<QWidget> m_action;
};

// Secondary text under a row, wrapped, with 8 points below.
class PreferencesNote : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesNote(QString text, QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const { return m_text; }
    void setText(const QString& text);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// 16 points of nothing.
class PreferencesGap : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesGap(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {0, 16}; }
};

} // namespace vimble
