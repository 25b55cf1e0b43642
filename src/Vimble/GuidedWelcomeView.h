#pragma once

#include "OrlinUI/FixedWindow.h"
#include "OrlinUI/WelcomeSteps.h"
#include "VimbleCore/CaptureAction.h"
#include "VimbleCore/CaptureShortcutMap.h"
#include "VimbleCore/WelcomeFlow.h"

#include <QPointer>
#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class QVBoxLayout;

namespace vimble {

class KeyCaps;
class RoleText;
class WelcomeStepsLayout;

// What the welcome page shows and does, as plain values and callbacks, so that the preview can
// fill it with samples.
struct GuidedWelcomeInputs {
    WelcomeFlow flow;
    // Writes the flow back; the footer moves it.
    std::function<void(WelcomeFlow)> setFlow;
    bool screenAccess = false;
    QString folderPath;
    bool isDefaultFolder = true;
    bool loginEnabled = false;
    std::function<void(bool)> setLoginEnabled;
    std::function<void()> requestScreenAccess;
    std::function<void()> chooseFolder;
    std::function<void()> finish;
    CaptureShortcutMap shortcutMap;
    std::set<CaptureAction> systemConflicts;
    // False while the desktop's shortcuts could not be read: the conflicts then say nothing.
    bool systemShortcutsKnown = true;
    std::function<void()> openKeyboardSettings;
    // Whether the desktop's settings app is there to open.
    bool keyboardSettingsFound = true;
    std::optional<QString> folderError;
};

// A path in at most two lines, cut in the middle when longer; its tooltip is the whole path.
class WelcomeFolderText : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeFolderText(QString path, QWidget* parent = nullptr);

    [[nodiscard]] const QString& path() const { return m_path; }
    // The text as drawn at the current width.
    [[nodiscard]] QString shownText() const;
    // The text as drawn at a width: the whole path when it fits two lines, else its start and
    // end around "…".
    [[nodiscard]] QString shownText(int width) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int maxLines = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] int lineCount(const QString& text, int width) const;

    QString m_path;
};

// One capture key of the second step: its key caps, its title and whether the desktop holds it
// ("On in the desktop") or it is free; without a state while the desktop's keys are unknown.
class WelcomeShortcutRow : public QWidget {
    Q_OBJECT
public:
    enum class Held { byDesktop, free, unknown };

    WelcomeShortcutRow(CaptureAction action, const QString& title, const QStringList& keys,
                       Held held, QWidget* parent = nullptr);

    [[nodiscard]] CaptureAction action() const { return m_action; }
    [[nodiscard]] Held held() const { return m_held; }
    [[nodiscard]] QString title() const;
    // "On in the desktop", "Free", or empty.
    [[nodiscard]] QString stateText() const;
    [[nodiscard]] QStringList keys() const;

private:
    CaptureAction m_action;
    Held m_held;
    KeyCaps* m_caps;
    RoleText* m_title;
    RoleText* m_state = nullptr;
};

// The guided welcome's page: the step layout filled for the current step, with that step's card.
// It keeps no model; a change of the inputs builds the page again.
class GuidedWelcomeView : public QWidget {
    Q_OBJECT
public:
    GuidedWelcomeView(GuidedWelcomeInputs inputs, FixedWindowSizeReport report,
                      QWidget* parent = nullptr);

    [[nodiscard]] const GuidedWelcomeInputs& inputs() const { return m_inputs; }
    void setInputs(GuidedWelcomeInputs inputs);
    // Moves the switch only; the page stays.
    void setLoginEnabled(bool on);

    [[nodiscard]] WelcomeStepsLayout& page() const { return *m_page; }
    // The current card's step row.
    [[nodiscard]] WelcomeStepRow& stepRow() const { return *m_row; }
    // The second step's key rows, in order; empty on the other steps.
    [[nodiscard]] QList<WelcomeShortcutRow*> shortcutRows() const;
    // The folder line of the third step, else null.
    [[nodiscard]] WelcomeFolderText* folderText() const { return m_folder; }
    // The detail lines of the current row, in order, as shown.
    [[nodiscard]] QStringList detailLines() const;

    // The page's state for each step's row.
    [[nodiscard]] static WelcomeStepState screenState(const GuidedWelcomeInputs& inputs);
    [[nodiscard]] static WelcomeStepState shortcutsState(const GuidedWelcomeInputs& inputs);
    [[nodiscard]] static WelcomeStepState folderState(const GuidedWelcomeInputs& inputs);
    // The capture actions of the second step, in order, with their titles.
    [[nodiscard]] static const std::vector<std::pair<CaptureAction, QString>>& shortcutList();

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

private:
    void build();
    [[nodiscard]] QWidget* screenCard();
    [[nodiscard]] QWidget* shortcutsCard();
    [[nodiscard]] QWidget* folderCard();

    GuidedWelcomeInputs m_inputs;
    FixedWindowSizeReport m_report;
    QVBoxLayout* m_layout;
    WelcomeStepsLayout* m_page = nullptr;
    WelcomeStepRow* m_row = nullptr;
    QWidget* m_rows = nullptr;
    WelcomeFolderText* m_folder = nullptr;
};

} // namespace vimble
