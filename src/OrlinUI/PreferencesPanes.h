#pragma once

#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/OrlinBrand.h"
#include "OrlinUI/PlainButton.h"
#include "OrlinUI/PreferencesChrome.h"

#include <QPointer>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace vimble {

class PreferencesHeader;

// One entry of the pane list.
struct PreferencesPane {
    QString id;
    QString title;
    QString symbol;
    // A heading above this pane's row.
    std::optional<QString> section;
    // The symbol's colour; the list's colours when none.
    std::optional<AdaptiveColor> tint;
};

// One row of the pane list: pressing it (click, or Space or Return while it has keyboard focus)
// selects its pane; moving focus onto it does not.
class PreferencesPaneRow : public PlainButton {
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;

    PreferencesPaneRow(PreferencesPane pane, OrlinBrand brand, QWidget* parent = nullptr);

    [[nodiscard]] const PreferencesPane& pane() const { return m_pane; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    // The symbol's colour now.
    [[nodiscard]] QColor symbolColor(ColorScheme scheme) const;
    // The title's font now: semibold while selected, shrunk by up to a fifth to fit.
    [[nodiscard]] QFont titleFont() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PreferencesPane m_pane;
    OrlinBrand m_brand;
    bool m_selected = false;
};

// The sidebar's list: each pane's optional section heading, then its row, 4 points apart.
class PreferencesPaneList : public QWidget {
    Q_OBJECT
public:
    PreferencesPaneList(QList<PreferencesPane> panes, OrlinBrand brand, QString selection,
                        QWidget* parent = nullptr);

    [[nodiscard]] const QString& selection() const { return m_selection; }
    void setSelection(const QString& id);
    [[nodiscard]] QList<PreferencesPaneRow*> rows() const { return m_rows; }

signals:
    // A row was pressed.
    void selectionChanged(const QString& id);

private:
    QString m_selection;
    QList<PreferencesPaneRow*> m_rows;
};

// Preferences in panes: the chrome at 768 points around a 176-point sidebar (the app icon above
// the pane list) and a 496-point detail column (the selected pane's header and content), 32
// points apart. The content is built anew for each selection; a selection that matches no pane
// shows an empty title and still gets its content.
class PreferencesPaneLayout : public PreferencesChrome {
    Q_OBJECT
public:
    static constexpr int pageWidth = 768;
    static constexpr int sidebarWidth = 176;
    static constexpr int detailWidth = 496;

    using Content = std::function<QWidget*(const QString& selection)>;

    PreferencesPaneLayout(OrlinBrand brand, QList<PreferencesPane> panes, QString selection,
                          Content content, QWidget* parent = nullptr);

    [[nodiscard]] const QString& selection() const { return m_list->selection(); }
    void setSelection(const QString& id);
    [[nodiscard]] PreferencesPaneList& list() const { return *m_list; }
    [[nodiscard]] PreferencesHeader& header() const { return *m_header; }
    [[nodiscard]] QWidget* detailContent() const { return m_detail; }

    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

signals:
    void selectionChanged(const QString& id);

private:
    void showSelection();

    QList<PreferencesPane> m_panes;
    Content m_content;
    PreferencesPaneList* m_list;
    PreferencesHeader* m_header;
    QVBoxLayout* m_detailStack;
    QPointer<QWidget> m_detail;
    QWidget* m_sidebar;
};

} // namespace vimble
