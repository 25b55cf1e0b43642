#pragma once

#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/OrlinBrand.h"
#include "OrlinUI/PanelFooter.h"
#include "OrlinUI/PanelStatus.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QVBoxLayout;

namespace vimble {

class LoginItem;
class PanelHeader;
class SampleUpdateNotifier;
class UpdateCard;
class UpdateNotifier;

// The shell of the panel that opens from the app's tray icon, 368 points wide: a header with the
// status and the on/off switch, the app's content, an update card while an update is offered,
// and the footer. Each time it is shown it reads the open-at-login state again (when asked to)
// and then asks the update notifier whether a check is due. Ctrl+, opens Preferences (when
// there are any) and Ctrl+Q sends the app's quit request.
class OrlinPanel : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    // A status colours the dot and puts the brand background and accent behind the panel; a
    // fixed colour only colours the dot.
    using Dot = std::variant<PanelStatus, QColor>;

    static constexpr int width = 368;

    struct Options {
        QString privacy;
        QString privacySymbol;
        std::function<void()> showGuide;
        // None: no Preferences button, and Ctrl+, does nothing.
        std::function<void()> showPreferences;
        std::function<void(bool)> preferencesFocusChanged;
        std::optional<PanelFooterAction> footerAction;
        bool refreshLoginItemOnAppear = true;
        bool isSwitchEnabled = true;
        // The app's open-at-login state, read again on each showing when set.
        LoginItem* loginItem = nullptr;
        // The process's arguments unless set: "--snapshot-update" among them shows a sample
        // update instead of the app's notifier.
        std::optional<QStringList> launchArguments;
    };

    // The panel takes ownership of the content.
    OrlinPanel(OrlinBrand brand, QString status, Dot dot, bool isOn, Options options,
               QWidget* content, QWidget* parent = nullptr);
    ~OrlinPanel() override;

    void setStatus(const QString& status, Dot dot);
    void setOn(bool on);
    [[nodiscard]] bool isOn() const;

    // The sample notifier when the launch arguments ask for it, else the environment's.
    [[nodiscard]] UpdateNotifier* notifierInUse();
    [[nodiscard]] UpdateCard* updateCard() const { return m_card; }
    [[nodiscard]] PanelHeader& header() const { return *m_header; }
    [[nodiscard]] PanelFooter& footer() const { return *m_footer; }
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] QColor dotColor() const;

    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

signals:
    // The user flipped the header's switch.
    void switchToggled(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followNotifier();
    void refreshCard();

    OrlinBrand m_brand;
    Dot m_dot;
    Options m_options;
    PanelHeader* m_header;
    QPointer<QWidget> m_content;
    PanelFooter* m_footer;
    QVBoxLayout* m_stack;
    UpdateCard* m_card = nullptr;
    std::optional<SampleUpdateNotifier*> m_sample;
    QPointer<UpdateNotifier> m_followed;
};

} // namespace vimble
