#pragma once

#include "Vimble/GuidedWelcomeView.h"

#include "OrlinUI/FixedWindow.h"
#include "VimbleCore/WelcomeFlow.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace vimble {

class AppModel;
class LoginItem;

// What the welcome window reaches besides the model; each has the live default.
struct WelcomeViewServices {
    // The folder dialog; none when cancelled.
    std::function<std::optional<QUrl>(QWidget* parent, const QUrl& start)> chooseFolder;
    // Opens the desktop's keyboard settings; false when that failed.
    std::function<bool()> openKeyboardSettings;
    std::function<bool()> keyboardSettingsFound;
    // Ends the welcome: closes its window.
    std::function<void()> finish;
};

// The guided-welcome window's root: the model's live state passed to the page as plain values,
// the model's operations as callbacks, and the step the user is at for the life of the window.
// Reads the state again when shown and when the app becomes active, never in preview mode.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    // The login item (the app's open-at-login state) outlives the view.
    WelcomeView(AppModel& model, LoginItem& login, FixedWindowSizeReport report,
                WelcomeViewServices services = {}, QWidget* parent = nullptr);

    // Marks the welcome seen, then shows the one welcome window (made on the first call, brought
    // forward at the step the user left on later ones).
    static void present(AppModel& model, LoginItem& login);

    [[nodiscard]] GuidedWelcomeView& page() const { return *m_page; }
    [[nodiscard]] const WelcomeFlow& flow() const { return m_flow; }

    // The permission, the desktop's shortcuts and the login item, read again.
    void refreshOnShow();
    // The permission and the login item, read again.
    void refreshOnActivation();

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] GuidedWelcomeInputs inputs();
    [[nodiscard]] bool refreshes() const;
    void follow();
    void chooseFolder();
    void openKeyboardSettings();

    QPointer<AppModel> m_model;
    LoginItem* m_login;
    WelcomeViewServices m_services;
    WelcomeFlow m_flow;
    bool m_keyboardSettingsFound = true;
    GuidedWelcomeView* m_page;
};

} // namespace vimble
