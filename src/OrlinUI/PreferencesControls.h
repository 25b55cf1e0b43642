#pragma once

#include "OrlinUI/ChoiceMenu.h"
#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlainButton.h"

#include <QLineEdit>
#include <QToolButton>

#include <optional>

namespace vimble {

// The controls of a preferences page: bordered capsules in the support role, tinted with the
// environment's tint, with the kit's capsule ring when focused after keyboard use.

// Gives a control the kit's capsule focus ring, once it stands in a parent.
void preferencesFocusRing(QWidget* control);

// The red of destructive labels.
[[nodiscard]] QColor preferencesDestructiveColor(ColorScheme scheme);

// A button that pops up a menu, showing its label on one line cut in the middle to at most
// maxLabelWidth points when given.
class PreferencesMenuButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int controlHeight = 28;

    explicit PreferencesMenuButton(std::optional<int> maxLabelWidth = std::nullopt,
                                   QWidget* parent = nullptr);

    // The full label; ampersands show as they are.
    void setLabel(const QString& label);
    [[nodiscard]] const QString& label() const { return m_label; }
    // The label as drawn.
    [[nodiscard]] QString shownLabel() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    std::optional<int> m_maxLabelWidth;
};

// The kit's choice menu in the page's look; named by its title for assistive technology, its
// chosen option's label being its description.
class PreferencesChoiceMenu : public ChoiceMenu {
    Q_OBJECT
public:
    PreferencesChoiceMenu(const QString& title, QVariantList options, QVariant selection,
                          Label label, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A bordered capsule button that shows one symbol.
class PreferencesSymbolButton : public PlainButton {
    Q_OBJECT
public:
    PreferencesSymbolButton(QString symbol, const QString& help, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override {
        return {PreferencesMenuButton::controlHeight, PreferencesMenuButton::controlHeight};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

// A single-line field on a 28-point capsule of the hover fill, its text inset 12 points.
class PreferencesField : public QLineEdit {
    Q_OBJECT
public:
    explicit PreferencesField(int width, OrlinFont role = OrlinFont::support,
                              QWidget* parent = nullptr);

    static constexpr int fieldHeight = 28;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void syncLook();

    OrlinFont m_role;
};

} // namespace vimble
