#pragma once

#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/OrlinBrand.h"
#include "OrlinUI/PlainButton.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vimble {

// The optional extra button of the panel's footer.
struct PanelFooterAction {
    QString symbol;
    QString title;                // tooltip and accessible name
    std::optional<QString> badge; // shown after the version line
    bool showsDot = false;
    std::function<void()> perform;

    // A copy that runs another action.
    [[nodiscard]] PanelFooterAction withPerform(std::function<void()> action) const;
};

// A round footer button: a symbol in a 32-point circle that darkens under the pointer, with an
// optional dot at its top-trailing corner. It can tell whether it holds keyboard focus: on each
// change after it first shows, and false whenever it leaves the screen.
class PanelFooterButton : public PlainButton {
    Q_OBJECT
public:
    PanelFooterButton(QString title, QString symbol, bool showsDot, AdaptiveColor dotColor,
                      std::function<void()> action, std::function<void(bool)> focusChanged,
                      QWidget* parent = nullptr);

    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] bool isHovered() const { return m_isHovered; }
    [[nodiscard]] QSize sizeHint() const override { return {32, 32}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void hoverChanged(bool hovered) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;

private:
    void reportFocus(bool focused);

    QString m_title;
    QString m_symbol;
    bool m_showsDot;
    AdaptiveColor m_dotColor;
    std::function<void(bool)> m_focusChanged;
    bool m_isHovered = false;
    // The last value told since the button came on screen.
    std::optional<bool> m_reported;
};

// The bottom of the menu panel: a divider, the brand's privacy line and the app's own, then the
// version line and the round buttons Preferences (when given), the extra action (when given),
// Getting Started and Quit.
class PanelFooter : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showGuide;
        // None: no Preferences button.
        std::function<void()> showPreferences;
        std::function<void(bool)> preferencesFocusChanged;
        std::optional<PanelFooterAction> footerAction;
        std::function<void()> quit;
    };

    PanelFooter(OrlinBrand brand, QString privacy, QString privacySymbol, Actions actions,
                QWidget* parent = nullptr);

    // "Orlin (" + version + ")", the version being "?" when empty.
    [[nodiscard]] static QString versionLine(const QString& version);
    // The running app's version line, read once.
    [[nodiscard]] static const QString& runningVersionLine();
    // The version line with the footer action's badge after a middle dot.
    [[nodiscard]] QString versionText() const;

    [[nodiscard]] QList<PanelFooterButton*> buttons() const { return m_buttons; }
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

private:
    QList<PanelFooterButton*> m_buttons;
    QWidget* m_version;
    std::optional<QString> m_badge;
};

} // namespace vimble
