/*
 * Builds a button whose menu holds one checkable action per option, each carrying its option as
 * data. Picking an action calls setSelection, which stores the value, refreshes and signals only
 * on a real change. refresh rewrites the title, the accessible texts and the check marks from the
 * current selection.
 */
#include "OrlinUI/ChoiceMenu.h"

#include <QActionGroup>
#include <QMenu>

namespace vimble {
namespace {

// Labels are shown as they are: an ampersand is no mnemonic.
QString literal(QString text) {
    // Doubling each ampersand shows it literally: "R&D" becomes "R&&D" and displays as R&D.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

ChoiceMenu::ChoiceMenu(QVariantList options, QVariant selection, Label label, QWidget* parent)
    : QToolButton(parent)
    , m_options(std::move(options))
    , m_selection(std::move(selection))
    , m_label(std::move(label))
    , m_group(new QActionGroup(this)) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Keeps its own compact size in any row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_group->setExclusive(true);
    auto* menu = new QMenu(this);
    for (const QVariant& option : m_options) {
        QAction* action = menu->addAction(literal(m_label(option)));
        action->setCheckable(true);
        action->setData(option);
        m_group->addAction(action);
        // The option is captured by value, so each action sets its own option even after the list
        // changes.
        connect(action, &QAction::triggered, this, [this, option] { setSelection(option); });
    }
    setMenu(menu);
    // Sets the first title and check mark before any selection change.
    refresh();
}

void ChoiceMenu::setSelection(const QVariant& selection) {
    // Re-picking the current option neither refreshes nor emits.
    if (selection == m_selection) {
        return;
    }
    m_selection = selection;
    refresh();
    emit selectionChanged(m_selection);
}

void ChoiceMenu::setAccessibleTitle(const QString& title) {
    m_accessibleTitle = title;
    refresh();
}

void ChoiceMenu::refresh() {
    setText(literal(m_label(m_selection)));
    if (m_accessibleTitle.isEmpty()) {
        // The accessible name takes the unescaped label, since doubling ampersands only matters
        // for displayed text.
        setAccessibleName(m_label(m_selection));
    } else {
        setAccessibleName(m_accessibleTitle);
        setAccessibleDescription(m_label(m_selection));
    }
    // An exclusive group cannot uncheck its last item by itself.
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* action : m_group->actions()) {
        action->setChecked(action->data() == m_selection);
    }
    // Back to strict exclusion, so a later pick from the menu unchecks the others.
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
}

} // namespace vimble
