#pragma once

#include "OrlinUI/OrlinBrand.h"
#include "OrlinUI/PlainButton.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace vimble {

class RoleText;
class SymbolImage;

// One button of the guided welcome.
struct WelcomeStepsButton {
    QString title;
    bool isDisabled = false;
    std::function<void()> action;
};

// The label colour on the brand's fill: white or black, whichever contrasts more (white on a
// tie), from the brand colour's linear components.
[[nodiscard]] QColor welcomeButtonLabel(const OrlinBrand& brand);

// A welcome button: prominent (a capsule of the brand colour, half strength while disabled, its
// label black or white) or bordered. It grows to fit its one-line title. Disabling only narrows:
// inside a disabled container it stays disabled.
class WelcomeButton : public PlainButton {
    Q_OBJECT
public:
    static constexpr int buttonHeight = 36;

    WelcomeButton(WelcomeStepsButton button, OrlinBrand brand, bool prominent,
                  QWidget* parent = nullptr);

    [[nodiscard]] bool isProminent() const { return m_prominent; }
    [[nodiscard]] const WelcomeStepsButton& button() const { return m_button; }
    // The fill behind a prominent button (none for a bordered one).
    [[nodiscard]] std::optional<QColor> fill() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont labelFont() const;

    WelcomeStepsButton m_button;
    OrlinBrand m_brand;
    bool m_prominent;
};

enum class WelcomeStepState { todo, done, attention };

// Where one step stands: a state symbol, the celebration once done, the step's explanation, and
// the bordered button that does the step while it is not done.
class WelcomeStepRow : public QWidget {
    Q_OBJECT
public:
    // The row takes ownership of the detail.
    WelcomeStepRow(WelcomeStepState state, OrlinBrand brand, std::optional<QString> celebration,
                   std::optional<WelcomeStepsButton> action, QWidget* detail,
                   QWidget* parent = nullptr);

    [[nodiscard]] WelcomeStepState state() const { return m_state; }
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] RoleText* celebration() const { return m_celebration; }
    [[nodiscard]] WelcomeButton* actionButton() const { return m_button; }
    [[nodiscard]] QWidget* detail() const { return m_detail; }

    [[nodiscard]] static QString symbolOf(WelcomeStepState state);

private:
    WelcomeStepState m_state;
    SymbolImage* m_icon;
    RoleText* m_celebration = nullptr;
    WelcomeButton* m_button = nullptr;
    QPointer<QWidget> m_detail;
};

// Further lines under a step row, indented 32 points so they start level with the row's text,
// 12 points of room below.
class WelcomeStepDetail : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeStepDetail(int spacing, QWidget* parent = nullptr);

    // The detail takes ownership of the line.
    void addLine(QWidget* line);

private:
    QVBoxLayout* m_lines;
};

// A line of the step's explanation: the support role in the secondary colour, wrapped.
[[nodiscard]] RoleText* welcomeDetailText(const QString& text);

} // namespace vimble
