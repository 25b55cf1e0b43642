#pragma once

#include <QToolButton>
#include <QVariant>

#include <functional>

class QActionGroup;

namespace vimble {

// A compact button that pops up a menu of options, one of them chosen. Its title is the chosen
// option's label, even when that option is not among the options (then no item is checked).
class ChoiceMenu : public QToolButton {
    Q_OBJECT
public:
    using Label = std::function<QString(const QVariant&)>;

    ChoiceMenu(QVariantList options, QVariant selection, Label label, QWidget* parent = nullptr);

    [[nodiscard]] const QVariant& selection() const { return m_selection; }
    [[nodiscard]] const QVariantList& options() const { return m_options; }
    void setSelection(const QVariant& selection);
    // Names the menu for assistive technology by what it sets; the chosen option's label is then
    // its description. Without a title the label is its name.
    void setAccessibleTitle(const QString& title);

signals:
    // The user picked an option (or setSelection changed it).
    void selectionChanged(const QVariant& selection);

private:
    void refresh();

    QVariantList m_options;
    QVariant m_selection;
    Label m_label;
    QString m_accessibleTitle;
    QActionGroup* m_group;
};

} // namespace vimble
