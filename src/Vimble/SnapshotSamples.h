#pragma once

#include "Vimble/GuidedWelcomeView.h"
#include "Vimble/PreviewExporter.h"

#include "Base/Result.h"
#include "OrlinUI/ColorScheme.h"
#include "VimbleCore/CaptureShortcut.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QPainter;

namespace vimble {

class AnnotationEditorModel;
class CaptureShortcutButton;
class ShelfCardView;
class UserDefaults;

// Fixed sample data for snapshot runs: realistic, repeatable screens that touch none of the
// user's captures, folders or permissions. Sample files live under the folder "/preview", which
// is never read or written; every action of a sample screen does nothing.
namespace SnapshotSamples {

// Where the sample files claim to be.
inline const QString folder = QStringLiteral("/preview");

// A stack of sample shelf cards, as large as the live shelf with that many cards.
class ShelfPreview : public QWidget {
    Q_OBJECT
public:
    explicit ShelfPreview(int count, ColorScheme scheme, QWidget* parent = nullptr);

    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] QSize sizeHint() const override;

    // Card n (from 0): a drawn picture of "/preview/sample-n.png".
    [[nodiscard]] static ShelfCardView* card(int index, ColorScheme scheme);
    // The card picture: a page with a title bar and two lines of text.
    [[nodiscard]] static QImage sampleImage(ColorScheme scheme);

private:
    int m_count;
};

// The guided welcome over sample values: step 1, advanced once with
// "--snapshot-welcome-shortcuts" and twice more with "--snapshot-welcome-folder"; screen access
// with "--snapshot-screen-allowed"; the desktop holding the three default capture keys unless
// "--snapshot-shortcuts-free"; the largest text with "--snapshot-large-text". Nothing it offers
// does anything.
[[nodiscard]] std::unique_ptr<QWidget> sampleWelcomeView();
[[nodiscard]] GuidedWelcomeInputs sampleWelcomeInputs();

// The key caps of the sample action row "Capture screen" for the shortcut: editing with
// "--snapshot-shortcut-editing", in conflict with "--snapshot-shortcut-conflict", never disabled;
// a click does nothing.
[[nodiscard]] std::unique_ptr<CaptureShortcutButton> sampleShortcutButton(CaptureShortcut shortcut);

// The editor's model with its throw-away defaults, which must outlive it.
struct SampleEditor {
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AnnotationEditorModel> model;
};

// A drawn 960 × 560 page with eight marks (eight undo steps), its pixelation layer prepared;
// with "--snapshot-selected" the arrow selected, with "--snapshot-crop" a crop draft and with
// "--snapshot-cropped" that crop applied.
[[nodiscard]] Result<SampleEditor, PreviewExportFailure> sampleEditorModel();
// The editor's page alone.
[[nodiscard]] QImage sampleEditorImage();

} // namespace SnapshotSamples
} // namespace vimble
