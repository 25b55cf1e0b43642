#pragma once

#include "OrlinUI/OrlinBrand.h"

#include <QWidget>

#include <functional>

namespace vimble {

class LoginItem;
class ToggleSwitch;
class WelcomeButton;

// The one-page welcome, 480 points wide: the app's icon, title and subtitle, optional extra
// content, a card of permission rows, the two privacy lines, and a footer with the open-at-login
// switch and "Get Started", which Return and Enter press. The switch reads the login item again
// each time the page comes on screen.
class WelcomeLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageWidth = 480;

    // The layout takes ownership of `extra` (may be null) and `permissions`; the login item
    // outlives it.
    WelcomeLayout(OrlinBrand brand, QString title, QString subtitle, QString privacy,
                  QString privacySymbol, std::function<void()> start, QWidget* extra,
                  QWidget* permissions, LoginItem& login, QWidget* parent = nullptr);

    [[nodiscard]] ToggleSwitch& loginSwitch() const { return *m_switch; }
    [[nodiscard]] WelcomeButton& startButton() const { return *m_start; }
    // The widgets between the header and the card: the extra content, when given.
    [[nodiscard]] QWidget* extra() const { return m_extra; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    LoginItem* m_login;
    ToggleSwitch* m_switch;
    WelcomeButton* m_start;
    QWidget* m_extra;
};

} // namespace vimble
