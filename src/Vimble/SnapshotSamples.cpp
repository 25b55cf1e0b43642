/*
 * Builds the sample content that snapshot screens show: drawn pictures, a stack of shelf cards,
 * welcome inputs, an annotation editor model and a shortcut button. All of it points at paths
 * under the fixed folder and is wired to callbacks that do nothing. Flags read through
 * OrlinSnapshot::hasArgument choose the state each sample starts in. Drawings are written with a
 * bottom-left origin and turned into painter rectangles by fromBottom. sampleEditorModel runs its
 * failing steps in order (drawing the page, making the defaults, preparing the pixelation layer)
 * and returns renderFailed at the first one that fails, so the caller gets either a complete
 * sample or none.
 */
#include "Vimble/SnapshotSamples.h"

#include "Vimble/CaptureShortcutButton.h"

#include "CaptureInfrastructure/AnnotationPixelation.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinSnapshot.h"
#include "OrlinUI/PlatformColors.h"
#include "Platform/Storage/UserDefaults.h"
#include "VimbleCore/CaptureArtifact.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleShelf/ShelfCardView.h"
#include "VimbleShelf/ShelfLayout.h"

#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace vimble::SnapshotSamples {
namespace {

// Size of the editor page. The crop draft set later (96, 72, 768 × 416) lies inside it, with its
// right edge at x 864 and its bottom edge at y 488.
constexpr QSize editorImageSize{960, 560};
// Picture size of every shelf card. sampleImage flips its drawings against the height of 176.
constexpr QSize cardImageSize{368, 176};
// Domain of the empty defaults that are made for the sample editor.
const QString snapshotDomain = QStringLiteral("app.orlin.vimble.snapshot");

// Each call makes a new ArtifactID, so two samples with the same path are still distinct
// artifacts. Every sample is typed as a PNG image.
CaptureArtifact sampleArtifact(const QString& path) {
    return {ArtifactID::generate(), QUrl::fromLocalFile(path),
            ArtifactContentType::image(ImageFormat::png), 0, 1};
}

// The fills are given with the origin at the bottom left, as the drawings were designed; the
// painter's origin is at the top.
QRect fromBottom(int height, int x, int y, int width, int fillHeight) {
    // Flips the y axis. On a 176-high card, fromBottom(176, 24, 24, 320, 128) gives a top of 176 −
    // 24 − 128 = 24, so the fill's bottom edge sits 24 pixels above the image's bottom.
    return {x, height - y - fillHeight, width, fillHeight};
}

// Every sample mark gets a fresh ID and an arrow head at its end, whatever its tool. Its text
// stays empty unless one is given.
AnnotationMark sampleMark(AnnotationTool tool, QPointF start, QPointF end, AnnotationColor color,
                          const QString& text = {}) {
    AnnotationMark mark;
    mark.id = AnnotationID::generate();
    mark.tool = tool;
    mark.start = start;
    mark.end = end;
    mark.color = color;
    mark.text = text;
    mark.arrowHead = ArrowHead::end;
    return mark;
}

} // namespace

// All cards are built up front. The count is kept only for sizeHint.
ShelfPreview::ShelfPreview(int count, ColorScheme scheme, QWidget* parent)
    : QWidget(parent)
    , m_count(count) {
    auto* layout = new QVBoxLayout(this);
    // The same spacing pads all four edges and also separates the cards.
    layout->setContentsMargins(ShelfLayout::spacing, ShelfLayout::spacing, ShelfLayout::spacing,
                               ShelfLayout::spacing);
    layout->setSpacing(ShelfLayout::spacing);
    for (int index = 0; index < count; ++index) {
        // Stretch 0 with horizontal centring keeps each card at its own width.
        layout->addWidget(card(index, scheme), 0, Qt::AlignHCenter);
    }
}

QSize ShelfPreview::sizeHint() const {
    // The size comes from ShelfLayout rather than from the cards, so the preview measures like a
    // live shelf of m_count cards.
    return {ShelfLayout::width, ShelfLayout::height(m_count)};
}

ShelfCardView* ShelfPreview::card(int index, ColorScheme scheme) {
    // Every card action is a no-op, so dragging, opening, editing, revealing, trashing and closing
    // do nothing.
    ShelfCardActions actions;
    actions.dragFailed = [] {};
    actions.open = [] {};
    actions.edit = [] {};
    actions.reveal = [] {};
    actions.trash = [] {};
    actions.close = [] {};
    // All cards share one drawing. Only the artifact path differs: sample-0.png, sample-1.png and
    // so on.
    return new ShelfCardView(ShelfThumbnail{sampleImage(scheme), {}},
                             sampleArtifact(folder + QStringLiteral("/sample-%1.png").arg(index)),
                             std::move(actions));
}

QImage ShelfPreview::sampleImage(ColorScheme scheme) {
    // Premultiplied ARGB lets the translucent fills below blend over the window colour.
    QImage image(cardImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(PlatformColors::window().in(scheme));
    QPainter painter(&image);
    const int height = cardImageSize.height();
    QColor tint = PlatformColors::purple().in(scheme);
    // The page area uses the purple at 12% opacity. The title bar drawn next uses it fully opaque.
    tint.setAlphaF(0.12F);
    painter.fillRect(fromBottom(height, 24, 24, 320, 128), tint);
    painter.fillRect(fromBottom(height, 40, 112, 192, 12), PlatformColors::purple().in(scheme));
    QColor line = PlatformColors::secondaryLabel().in(scheme);
    // The text lines keep 40% of the secondary label colour's own alpha. At a height of 176, their
    // tops fall at 176 − 72 − 8 = 96 and 176 − 48 − 8 = 120, below the title bar's top at 176 −
    // 112 − 12 = 52.
    line.setAlphaF(line.alphaF() * 0.4F);
    painter.fillRect(fromBottom(height, 40, 72, 264, 8), line);
    painter.fillRect(fromBottom(height, 40, 48, 224, 8), line);
    return image;
}

GuidedWelcomeInputs sampleWelcomeInputs() {
    GuidedWelcomeInputs inputs;
    // The advances add up: with both welcome flags given, the flow advances three times from its
    // start.
    if (OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-welcome-shortcuts"))) {
        inputs.flow.advance();
    }
    if (OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-welcome-folder"))) {
        inputs.flow.advance();
        inputs.flow.advance();
    }
    // Every callback is a no-op, so no step of the welcome changes the flow, the login item,
    // screen access or the folder.
    inputs.setFlow = [](WelcomeFlow) {};
    inputs.screenAccess = OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-screen-allowed"));
    inputs.folderPath = folder + QStringLiteral("/Screenshots");
    inputs.isDefaultFolder = true;
    inputs.loginEnabled = false;
    inputs.setLoginEnabled = [](bool) {};
    inputs.requestScreenAccess = [] {};
    inputs.chooseFolder = [] {};
    inputs.finish = [] {};
    inputs.openKeyboardSettings = [] {};
    // Unless this flag is given, every action with a default shortcut is listed as a system
    // conflict.
    if (!OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-shortcuts-free"))) {
        inputs.systemConflicts = actionsWithDefaultShortcut();
    }
    return inputs;
}

std::unique_ptr<QWidget> sampleWelcomeView() {
    auto view = std::make_unique<GuidedWelcomeView>(sampleWelcomeInputs(), FixedWindowSizeReport());
    // Large text by default, or accessibility5 with the flag. SnapshotWindow's textSize makes the
    // same choice.
    Environment::setTextSize(view.get(),
                             OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-large-text"))
                                 ? TextSize::accessibility5
                                 : TextSize::large);
    return view;
}

QImage sampleEditorImage() {
    QImage image(editorImageSize, QImage::Format_ARGB32_Premultiplied);
    // A null image means the allocation failed. Returning it lets sampleEditorModel report
    // renderFailed instead of painting into nothing.
    if (image.isNull()) {
        return image;
    }
    const int height = editorImageSize.height();
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromRgbF(0.98F, 0.98F, 0.98F));
    // At a height of 560, the panel's top is 560 − 48 − 464 = 48, which leaves a 48-pixel margin
    // on every side of the 960 × 560 page.
    painter.fillRect(fromBottom(height, 48, 48, 864, 464), QColor::fromRgbF(0.92F, 0.90F, 0.98F));
    painter.fillRect(fromBottom(height, 96, 424, 416, 24), QColor::fromRgbF(0.40F, 0.24F, 0.90F));
    // Five grey lines spaced 56 apart. The lowest (y 128) has its top at 560 − 128 − 12 = 420, and
    // the highest (y 352) has its top at 196.
    for (const int y : {128, 184, 240, 296, 352}) {
        painter.fillRect(fromBottom(height, 96, y, 640, 12), QColor::fromRgbF(0.52F, 0.52F, 0.52F));
    }
    return image;
}

Result<SampleEditor, PreviewExportFailure> sampleEditorModel() {
    QImage image = sampleEditorImage();
    if (image.isNull()) {
        return failure(PreviewExportFailure(PreviewExportError::renderFailed));
    }
    SampleEditor sample;
    sample.defaults = OrlinSnapshot::emptyDefaults(snapshotDomain);
    // A null store is treated like a failed drawing.
    if (!sample.defaults) {
        return failure(PreviewExportFailure(PreviewExportError::renderFailed));
    }
    // The model keeps a reference to *sample.defaults. SampleEditor declares defaults before
    // model, so the model is destroyed first. Moving the unique_ptrs later leaves the referenced
    // object in place.
    sample.model = std::make_unique<AnnotationEditorModel>(
        image, sampleArtifact(folder + QStringLiteral("/Vimble.png")), *sample.defaults);
    AnnotationEditorModel& model = *sample.model;

    const QList<AnnotationMark> marks{
        sampleMark(AnnotationTool::arrow, {700, 96}, {512, 160}, AnnotationColor::pink),
        sampleMark(AnnotationTool::number, {72, 264}, {72, 264}, AnnotationColor::blue),
        sampleMark(AnnotationTool::text, {552, 280}, {552, 280}, AnnotationColor::black,
                   QStringLiteral("Vimble")),
        sampleMark(AnnotationTool::highlight, {96, 196}, {432, 224}, AnnotationColor::yellow),
        sampleMark(AnnotationTool::redact, {96, 356}, {384, 388}, AnnotationColor::black),
        sampleMark(AnnotationTool::rectangle, {84, 100}, {524, 148}, AnnotationColor::red),
        sampleMark(AnnotationTool::ellipse, {752, 372}, {888, 468}, AnnotationColor::green),
        sampleMark(AnnotationTool::line, {552, 320}, {744, 320}, AnnotationColor::blue),
    };
    // Each mark goes through its own editDocument call, instead of one call that adds all eight.
    for (const AnnotationMark& mark : marks) {
        model.editDocument([&mark](AnnotationDocument& document) { document.add(mark); });
    }

    // Built only after every mark is in, from the model's own pixelation cache and image at scale
    // 1.0. It is handed to the model before any selection or crop is made.
    auto layer = AnnotationPixelation::layer(*model.pixelationCache(), model.image(), 1.0);
    if (!layer) {
        // The pixelation layer's own error is not told: the failure report is fixed text.
        return failure(PreviewExportFailure(PreviewExportError::renderFailed));
    }
    model.setPreparedRedactions(layer.value());

    if (OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-selected"))) {
        // Selects the first mark in the document's list. The arrow is added first, and the list is
        // never empty at this point.
        model.setSelection(model.document().marks().constFirst().id);
    }
    const bool cropped = OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-cropped"));
    // --snapshot-cropped also starts the crop and sets the draft, so it does not need
    // --snapshot-crop. Without it, the draft is left pending.
    if (cropped || OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-crop"))) {
        model.beginCrop();
        model.setCropDraft(QRectF(96, 72, 768, 416));
        if (cropped) {
            model.applyCrop();
        }
    }
    return sample;
}

std::unique_ptr<CaptureShortcutButton> sampleShortcutButton(CaptureShortcut shortcut) {
    // The third and fourth arguments follow the editing and conflict flags. The fifth is always
    // false, and the click handler does nothing.
    return std::make_unique<CaptureShortcutButton>(
        shortcut, actionTitle(CaptureAction::screen),
        OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-shortcut-editing")),
        OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-shortcut-conflict")), false, [] {});
}

} // namespace vimble::SnapshotSamples
