#pragma once

#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/OrlinBrand.h"
#include "OrlinUI/PlainButton.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace vimble {

class KeyCaps;

// An action's shortcut at the end of its panel row: the key caps, or a placeholder instead of
// them, in a box that is marked (tinted fill and border, a state symbol) while the shortcut is
// being recorded or conflicts. With an editor it is a button that starts recording.
class PanelShortcutKeys : public PlainButton, public LayoutParts {
    Q_OBJECT
public:
    struct Editor {
        QString label; // the action's name, for assistive technology
        QString hint;
        QString help; // the tooltip
        std::function<void()> edit;
    };

    PanelShortcutKeys(QStringList keys, std::optional<QString> placeholder, OrlinBrand brand,
                      bool isEditing, bool hasConflict, bool isDisabled,
                      std::optional<Editor> editor, QWidget* parent = nullptr);
    // Keys for display only.
    PanelShortcutKeys(QStringList keys, std::optional<QString> placeholder, OrlinBrand brand,
                      bool hasConflict, bool isDisabled, QWidget* parent = nullptr);

    // The warning colour on a conflict, else the brand's accent.
    [[nodiscard]] QColor tint() const;
    [[nodiscard]] bool isMarked() const { return m_isEditing || m_hasConflict; }
    // "exclamationmark.circle" on a conflict, else "pencil" while editing, else none.
    [[nodiscard]] std::optional<QString> stateSymbol() const;
    // What assistive technology reads for the keys: the placeholder, else the keys.
    [[nodiscard]] QString keysText() const;
    [[nodiscard]] bool hasEditor() const { return m_editor.has_value(); }

    [[nodiscard]] QSize sizeHint() const override;
    // The compact form of the caps; drawn whenever the view is narrower than its size hint.
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QRectF symbol;
        QRectF content;
    };
    [[nodiscard]] Geometry layOut() const;
    [[nodiscard]] QSize contentSize(bool compact) const;
    [[nodiscard]] QSize extent(bool compact) const;

    QStringList m_keys;
    std::optional<QString> m_placeholder;
    OrlinBrand m_brand;
    bool m_isEditing;
    bool m_hasConflict;
    bool m_isDisabled;
    std::optional<Editor> m_editor;
    KeyCaps* m_caps = nullptr;
};

} // namespace vimble
