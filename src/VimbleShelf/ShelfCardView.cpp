/*
 * Builds and paints one shelf card: a fixed-size widget with a NativeArtifactDragView over its
 * thumbnail box and a row of ShelfButtons across the box's top. The row shows only while the card
 * is hovered or focused. Hover, focus and capture changes all pass through updateControls, which
 * shows or hides the row, hands the surface a fresh NativeArtifactDrag and repaints. Without a
 * prepareDrag the card makes its own, copying the capture in a thread pool under its own removal
 * scheduler. An accessibility factory installed with the first card exposes the card's actions by
 * name.
 */
#include "VimbleShelf/ShelfCardView.h"

#include "CaptureInfrastructure/DragRemovalScheduler.h"
#include "CaptureInfrastructure/DragTransfer.h"
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/Symbols.h"
#include "Platform/Async/ThreadPool.h"
#include "Platform/Log/Log.h"
#include "VimblePlatform/VimbleLayout.h"
#include "VimbleShelf/ShelfButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace vimble {
namespace {

const QColor systemBlue(0, 122, 255);
const QColor systemRed(255, 59, 48);

// Forwards the accessible actions to the card, so assistive tools see the same names and effects
// as accessibleActionNames and performAccessibleAction; no keys are bound.
class ShelfCardAccessible final : public QAccessibleWidget {
public:
    explicit ShelfCardAccessible(ShelfCardView* card)
        : QAccessibleWidget(card, QAccessible::Grouping) {}

    [[nodiscard]] QStringList actionNames() const override {
        return static_cast<ShelfCardView*>(widget())->accessibleActionNames();
    }
    void doAction(const QString& actionName) override {
        static_cast<ShelfCardView*>(widget())->performAccessibleAction(actionName);
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* accessibleCard(const QString& className, QObject* object) {
    if (className == QLatin1String(ShelfCardView::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new ShelfCardAccessible(static_cast<ShelfCardView*>(object));
    }
    return nullptr;
}

// The tooltip shows the name exactly, whatever markup it looks like.
QString plainToolTip(const QString& text) {
    // A name such as a<b>.png is escaped to a&lt;b&gt;.png, and pre keeps its spaces and stops it
    // wrapping.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

QPainterPath rounded(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

ShelfCardView::ShelfCardView(ShelfThumbnail thumbnail, CaptureArtifact artifact,
                             ShelfCardActions actions, QWidget* parent, Executor& executor)
    : QWidget(parent)
    , m_thumbnail(std::move(thumbnail))
    , m_artifact(std::move(artifact))
    , m_actions(std::move(actions)) {
    // The function-local static installs the factory once per process, when the first card is
    // built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&accessibleCard);
        return true;
    }();
    (void)factoryInstalled;
    // 176 × 112 pixels from sizeHint; a fixed size, so layouts do not stretch the card.
    setFixedSize(sizeHint());
    // Click focus only: the surface takes none and calls setFocus through onPress, and focus keeps
    // the controls shown after the pointer leaves.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_Hover);

    if (!m_actions.prepareDrag) {
        // A card of its own (the preview's sample shelf): its copies go without a lease.
        m_ownRemovals = std::make_shared<DragRemovalScheduler>(systemContinuousClock(), executor);
        m_actions.prepareDrag =
            [this, removals = m_ownRemovals,
             &executor](CancellationToken token) -> QCoro::Task<std::shared_ptr<ArtifactDragFile>> {
            // The artifact is copied when the drag is prepared, so a capture set by setCapture
            // before then is the one copied.
            auto copy = [artifact = m_artifact, removals](CancellationToken copyToken) {
                return ArtifactTransfer::dragFile(artifact, nullptr, *removals, copyToken);
            };
            // The copy runs in the pool. throwIfCancelled after it keeps the DragPreparation rule
            // that a cancelled token throws even when the copy finished. An empty result becomes
            // the null file that the surface reports through dragFailed.
            auto copied = co_await runInPool(std::move(copy), token, executor);
            token.throwIfCancelled();
            if (!copied) {
                co_return std::shared_ptr<ArtifactDragFile>();
            }
            co_return std::move(copied).value();
        };
    }

    // The surface covers the box exactly; the controls, made after it, lie above it, so clicks on
    // a button go to the button rather than the surface.
    m_surface = new NativeArtifactDragView(this, executor);
    m_surface->setGeometry(box());

    m_controls = new QWidget(this);
    // The row spans the box's top 32 pixels, with 4-pixel margins and spacing around its 24-pixel
    // buttons.
    m_controls->setGeometry(box().x(), box().y(), boxWidth, controlsHeight);
    auto* row = new QHBoxLayout(m_controls);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(margin);
    QColor closeFill(Qt::black);
    closeFill.setAlphaF(0.72f);
    // The pointer to member reads the action from m_actions at click time, so an unset action does
    // nothing.
    const auto button = [this](const char* symbol, const QString& title, const QColor& color,
                               std::function<void()> ShelfCardActions::*action) {
        auto* made = new ShelfButton(QString::fromLatin1(symbol), title, color, m_controls);
        connect(made, &QAbstractButton::clicked, this, [this, action] {
            if (const auto& run = m_actions.*action) {
                run();
            }
        });
        return made;
    };
    // The stretch puts Close alone at the left and the other three at the right.
    row->addWidget(button("xmark", tr("Close"), closeFill, &ShelfCardActions::close));
    row->addStretch(1);
    m_annotate =
        button("pencil", tr("Annotate"), VimbleLayout::brand().color(), &ShelfCardActions::edit);
    row->addWidget(m_annotate);
    row->addWidget(button("folder", tr("Show in Files"), systemBlue, &ShelfCardActions::reveal));
    row->addWidget(button("trash", tr("Move to Trash"), systemRed, &ShelfCardActions::trash));

    connect(m_surface, &NativeArtifactDragView::dragEnded, this, [this] {
        // The pointer left during the drag without a leave event reaching us.
        m_hovering = underMouse();
        updateControls();
    });
    // Comes last because setCapture needs m_annotate and m_surface; it also gives the surface its
    // first description.
    setCapture(m_thumbnail, m_artifact);
}

ShelfCardView::~ShelfCardView() = default;

QSize ShelfCardView::sizeHint() const {
    return {boxWidth + 2 * margin, boxHeight + 2 * margin};
}

QRect ShelfCardView::box() const {
    return {margin, margin, boxWidth, boxHeight};
}

const QImage& ShelfCardView::cardPicture(qreal pixelRatio, const QColor& glass,
                                         const QColor& hairline) {
    const QSize pixels = (QSizeF(size()) * pixelRatio).toSize();
    // Redrawn only when the thumbnail image, the pixel size, the ratio or either colour changes;
    // at ratio 2 the picture is 352 × 224 pixels.
    if (m_pictureSource == m_thumbnail.image.cacheKey() && m_picture.size() == pixels &&
        m_picture.devicePixelRatio() == pixelRatio && m_pictureGlass == glass &&
        m_pictureHairline == hairline) {
        return m_picture;
    }
    m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(pixelRatio);
    m_picture.fill(Qt::transparent);
    m_pictureSource = m_thumbnail.image.cacheKey();
    m_pictureGlass = glass;
    m_pictureHairline = hairline;
    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath surface =
        rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius);
    painter.fillPath(surface, glass);
    painter.setPen(QPen(hairline, 1));
    painter.drawPath(surface);
    const QRectF boxRect(box());
    // A 1920×1080 thumbnail fits the 168×104 box as 168×94.5, centred with 4.75-pixel bands above
    // and below.
    const QSizeF fitted =
        QSizeF(m_thumbnail.image.size()).scaled(boxRect.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(boxRect.center());
    painter.setClipPath(rounded(boxRect, 8));
    painter.drawImage(target, m_thumbnail.image);
    return m_picture;
}

QList<ShelfButton*> ShelfCardView::buttons() const {
    QList<ShelfButton*> shown;
    // isHidden checks only the button's own state, so the buttons come back while the whole row is
    // hidden too; a movie's hidden Annotate does not.
    for (ShelfButton* button : m_controls->findChildren<ShelfButton*>()) {
        if (!button->isHidden()) {
            shown << button;
        }
    }
    return shown;
}

void ShelfCardView::setTranslucent(bool translucent) {
    if (m_translucent != translucent) {
        m_translucent = translucent;
        update();
    }
}

void ShelfCardView::setCapture(ShelfThumbnail thumbnail, CaptureArtifact artifact) {
    m_thumbnail = std::move(thumbnail);
    m_artifact = std::move(artifact);
    const QString name = m_artifact.fileName();
    setToolTip(plainToolTip(name));
    setAccessibleName(name);
    // A movie gets no Annotate button; updateControls then hands the surface the new artifact,
    // which abandons any press on the old one.
    m_annotate->setHidden(m_artifact.contentType().isMp4());
    updateControls();
}

void ShelfCardView::updateControls() {
    m_controls->setVisible(controlsVisible());
    updateSurface();
    update();
}

void ShelfCardView::updateSurface() {
    m_surface->apply(NativeArtifactDrag{
        m_artifact,
        m_thumbnail.image,
        controlsVisible(),
        m_actions.prepareDrag,
        [this] { setFocus(Qt::MouseFocusReason); },
        m_actions.open,
        m_actions.dragFailed,
    });
}

QStringList ShelfCardView::accessibleActionNames() const {
    QStringList names;
    if (!m_artifact.contentType().isMp4()) {
        names << tr("Annotate");
    }
    names << tr("Show in Files") << tr("Close");
    return names;
}

void ShelfCardView::performAccessibleAction(const QString& name) {
    const std::function<void()>* action = nullptr;
    // Names are compared in translation. The movie check is repeated so Annotate cannot edit a
    // movie, and an unknown name or unset action does nothing.
    if (name == tr("Annotate") && !m_artifact.contentType().isMp4()) {
        action = &m_actions.edit;
    } else if (name == tr("Show in Files")) {
        action = &m_actions.reveal;
    } else if (name == tr("Close")) {
        action = &m_actions.close;
    }
    if (action != nullptr && *action) {
        (*action)();
    }
}

void ShelfCardView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovering = true;
    updateControls();
}

void ShelfCardView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovering = false;
    updateControls();
}

void ShelfCardView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_focused = true;
    updateControls();
}

void ShelfCardView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    m_focused = false;
    updateControls();
}

// Enter on the keypad carries KeypadModifier, so masking it out accepts both keys with no other
// modifier; the event is accepted even without an open action.
void ShelfCardView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (m_actions.open) {
            m_actions.open();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShelfCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ColorScheme scheme = Environment::colorScheme(this);

    // The card's glass.
    QColor glass = PlatformColors::window().in(scheme);
    // Opaque glass where no compositor blends the card with what lies below.
    glass.setAlphaF(m_translucent ? 0.72f : 1.0f);
    QColor hairline = PlatformColors::primary().in(scheme);
    hairline.setAlphaF(0.14f);
    const QRectF boxRect(box());
    const QPainterPath clip = rounded(boxRect, 8);
    // With a thumbnail the cached picture is drawn; otherwise glass, a placeholder fill and the
    // 40-pixel symbol are drawn afresh each time.
    if (!m_thumbnail.image.isNull()) {
        painter.drawImage(QPointF(0, 0), cardPicture(devicePixelRatioF(), glass, hairline));
    } else {
        const QPainterPath surface =
            rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius);
        painter.fillPath(surface, glass);
        painter.setPen(QPen(hairline, 1));
        painter.drawPath(surface);
        painter.fillPath(clip, PlatformColors::quaternaryFill().in(scheme));
        if (!m_thumbnail.symbol.isEmpty()) {
            QRectF symbol(0, 0, 40, 40);
            symbol.moveCenter(boxRect.center());
            Symbols::paint(painter, symbol, m_thumbnail.symbol,
                           BrandPalette::secondary().in(scheme));
        }
    }

    const QFont caption = [] {
        QFont font = OrlinFonts::font(OrlinFont::versionLine);
        font.setWeight(QFont::Medium);
        return font;
    }();
    // While the controls show, the box is dimmed under the hint; the movie badge shows only while
    // they are hidden.
    if (controlsVisible()) {
        QColor dim(Qt::black);
        dim.setAlphaF(0.35f);
        painter.fillPath(clip, dim);
        painter.setFont(caption);
        painter.setPen(Qt::white);
        painter.drawText(boxRect.adjusted(margin, margin, -margin, -margin),
                         Qt::AlignHCenter | Qt::AlignBottom, tr("Drag to any app"));
    } else if (m_artifact.contentType().isMp4()) {
        const qreal symbolSide = Symbols::sideFor(caption);
        // With margin 4 the badge is the symbol plus 8 pixels wide, its symbol inset 4 all round,
        // and it sits 4 pixels in from the box's bottom-left corner.
        const qreal diameter = symbolSide + 2 * margin;
        const QRectF circle(boxRect.left() + margin, boxRect.bottom() - margin - diameter, diameter,
                            diameter);
        QColor badge(Qt::black);
        badge.setAlphaF(0.6f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badge);
        painter.drawEllipse(circle);
        Symbols::paint(painter, circle.adjusted(margin, margin, -margin, -margin),
                       QStringLiteral("video.fill"), Qt::white);
    }
    // m_painted makes the timing line appear once per card.
    if (!m_painted) {
        m_painted = true;
        // bench/capture-latency measures from the key press to this line.
        qCDebug(lcTiming).nospace()
            << "shelf card first paint at " << monotonicNanoseconds() << " ns";
    }
}

} // namespace vimble
