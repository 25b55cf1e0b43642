#pragma once

#include "OrlinUI/FixedWindow.h"
#include "OrlinUI/PreferencesChrome.h"
#include "OrlinUI/WelcomeSteps.h"

#include <optional>

class QScrollArea;

namespace vimble {

class PreferencesHeader;
class PreferencesToggleRow;

// The step marker: the step's number on a pale accent circle, or a green check mark once done.
class WelcomeStepMarker : public QWidget {
    Q_OBJECT
public:
    WelcomeStepMarker(int step, bool done, OrlinBrand brand, QWidget* parent = nullptr);
    [[nodiscard]] bool isDone() const { return m_done; }
    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_step;
    bool m_done;
    OrlinBrand m_brand;
};

// One 8-point dot per step (at least one), 8 apart: the current step's in the accent, every
// other one in the hover fill.
class WelcomeStepDots : public QWidget {
    Q_OBJECT
public:
    WelcomeStepDots(int step, int count, OrlinBrand brand, QWidget* parent = nullptr);

    [[nodiscard]] int count() const { return std::max(m_count, 1); }
    [[nodiscard]] QColor dotColor(int number, ColorScheme scheme) const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_step;
    int m_count;
    OrlinBrand m_brand;
};

// What one page of the guided welcome shows.
struct WelcomeStepsPage {
    QString title;
    QString lead;
    int step = 1;
    int stepCount = 1;
    // The progress text; without it neither the text nor the dots show.
    std::optional<QString> stepLabel;
    QString stepTitle;
    bool isStepDone = false;
    QString privacy;
    QString privacySymbol;
    bool opensAtLogin = false;
    std::function<void(bool)> setOpensAtLogin;
    std::optional<WelcomeStepsButton> skip;
    std::optional<WelcomeStepsButton> back;
    WelcomeStepsButton primary;
};

// The guided welcome's page in the chrome at 560 points: the step block (header and lead, step
// line with marker and progress, the step's card, two privacy lines) above the footer (open at
// login, then skip at the leading edge and back and the primary button at the trailing edge).
// Return and Enter press the primary button while it is enabled. The page reports 560 by its
// whole height once both blocks are measured, and again when that changes; when the window is
// lower, the step block scrolls and the footer stays in view.
class WelcomeStepsLayout : public PreferencesChrome {
    Q_OBJECT
public:
    static constexpr int pageWidth = 560;
    static constexpr int columnWidth = 496;

    // The layout takes ownership of the card.
    WelcomeStepsLayout(OrlinBrand brand, WelcomeStepsPage page, QWidget* card,
                       FixedWindowSizeReport report, QWidget* parent = nullptr);

    [[nodiscard]] WelcomeButton& primaryButton() const { return *m_primary; }
    [[nodiscard]] WelcomeButton* backButton() const { return m_back; }
    [[nodiscard]] WelcomeButton* skipButton() const { return m_skip; }
    [[nodiscard]] PreferencesToggleRow& loginRow() const { return *m_login; }
    [[nodiscard]] WelcomeStepDots* dots() const { return m_dots; }
    [[nodiscard]] QWidget& footer() const { return *m_footer; }
    [[nodiscard]] QScrollArea& stepArea() const { return *m_area; }
    [[nodiscard]] QWidget& stepBlock() const { return *m_stepBlock; }
    void setOpensAtLogin(bool on);

    // The step block's and the footer's heights at the column's width.
    [[nodiscard]] int stepHeight() const;
    [[nodiscard]] int footerHeight() const;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeBlocks();
    void reportSize();

    FixedWindowSizeReport m_report;
    QWidget* m_column;
    QWidget* m_stepBlock;
    QScrollArea* m_area;
    QWidget* m_footer;
    PreferencesToggleRow* m_login;
    WelcomeButton* m_primary = nullptr;
    WelcomeButton* m_back = nullptr;
    WelcomeButton* m_skip = nullptr;
    WelcomeStepDots* m_dots = nullptr;
    int m_reported = 0;
};

} // namespace vimble
