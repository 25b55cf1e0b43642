#pragma once

#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/OrlinBrand.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace vimble {

// The parts of a row whose frames a caller can follow.
enum class PanelActionRowPart { action, icon, text, shortcut };

[[nodiscard]] QString rawValue(PanelActionRowPart part);

// One action of the menu panel: an icon in the brand's accent, a title of up to two lines and an
// optional badge, together one flat button; then the trailing content (the action's shortcut
// keys) as a separate control. The button is filled while hovered or suggested. Without a
// perform action the row is an inert label.
class PanelActionRow : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    using Perform = std::function<void()>;
    // Receives a part and its frame in the row's coordinates (points from its top left).
    using OnLayout = std::function<void(PanelActionRowPart, const QRectF&)>;

    static constexpr double suggestedOpacity = 0.16;

    struct Options {
        bool isDisabled = false;
        // A hover state the caller imposes; none follows the pointer.
        std::optional<bool> hovered;
        bool isSuggested = false;
        std::optional<QString> badge;
        // Read by assistive technology, not drawn.
        std::optional<QString> value;
        std::optional<QString> hint;
    };

    // The row takes ownership of the trailing content.
    PanelActionRow(QString title, QString symbol, OrlinBrand brand, Options options,
                   Perform perform, QWidget* trailing, QWidget* parent = nullptr);

    // Reports each part's frame once it is laid out and again whenever it changes. Unset on a new
    // row.
    void setOnLayout(OnLayout onLayout);

    // The colour behind the action label: primary at 0.08 while hovered, else the brand colour
    // at 0.16 when suggested, else clear; always clear when disabled.
    [[nodiscard]] QColor fill() const;
    [[nodiscard]] bool isHovered() const { return m_isHovered; }
    [[nodiscard]] bool hasPerform() const { return static_cast<bool>(m_perform); }
    // The action's button, or none for an inert row.
    [[nodiscard]] QWidget* actionButton() const;
    [[nodiscard]] QWidget* trailing() const { return m_trailing; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class PanelActionLabel;
    struct Geometry {
        QRectF action;
        QRectF icon;
        QRectF text;
        QRectF title;
        QRectF badge;
        QRectF shortcut;
        int height = 0;
    };
    [[nodiscard]] Geometry layOut(int width) const;
    [[nodiscard]] QSize trailingSize(int width) const;
    void setHovered(bool hovered);
    void placeChildren();
    void report();

    QString m_title;
    QString m_symbol;
    OrlinBrand m_brand;
    Options m_options;
    Perform m_perform;
    QPointer<QWidget> m_trailing;
    QWidget* m_label = nullptr;
    OnLayout m_onLayout;
    std::map<PanelActionRowPart, QRectF> m_reported;
    bool m_isHovered = false;
};

} // namespace vimble
