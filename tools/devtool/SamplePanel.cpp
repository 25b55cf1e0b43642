/*
 * Builds the sample menu panel content for the dev tool: the app brand, a column of three action
 * rows with their shortcut keys, a status line for each panel state, and one footer button.
 * samplePanelContent turns each sample's key code into key cap labels and wraps them in a key view
 * whose editor calls edit, then adds a row whose click calls row. Both callbacks get the same
 * index for a row. The caller passes in the brand, so the rows and keys all share one brand.
 */
#include "SamplePanel.h"

#include "OrlinUI/KeyCapLabels.h"
#include "OrlinUI/PanelActionRow.h"
#include "OrlinUI/PanelShortcutKeys.h"
#include "VimbleCore/CaptureShortcut.h"

#include <QVBoxLayout>

namespace vimble::devtool {

// Only the connection changes from one caller to the next. The name and both colours are fixed.
OrlinBrand sampleBrand(OrlinBrand::Connection connection) {
    return OrlinBrand(QStringLiteral("Vimble"), QColor::fromRgbF(0.408f, 0.251f, 0.91f), connection,
                      QColor(132, 96, 245));
}

QWidget* samplePanelContent(const OrlinBrand& brand, std::function<void(int)> row,
                            std::function<void(int)> edit) {
    struct Sample {
        QString title;
        QString symbol;
        quint32 keyCode;
        bool suggested;
    };
    // The order of this array sets the index passed to row and edit. For example, clicking
    // "Capture area" calls row(1).
    const Sample samples[] = {
        {QStringLiteral("Capture screen"), QStringLiteral("camera.aperture"), 20, false},
        {QStringLiteral("Capture area"), QStringLiteral("viewfinder"), 21, true},
        {QStringLiteral("Record area"), QStringLiteral("record.circle"), 23, false},
    };
    // The column has no parent, so the caller owns it. Adding widgets to the layout below makes
    // them children of the column.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (int i = 0; i < 3; ++i) {
        const Sample& sample = samples[i];
        // Every sample passes the same second value, 0x300, so the three rows differ only in their
        // key code.
        const QStringList keys =
            KeyCapLabels::linux(CaptureShortcut(sample.keyCode, 0x300).displayParts());
        auto* keysView = new PanelShortcutKeys(
            keys, std::nullopt, brand, false, false, false,
            PanelShortcutKeys::Editor{sample.title, QStringLiteral("Records a new shortcut."),
                                      QStringLiteral("Change shortcut"), [edit, i] { edit(i); }});
        PanelActionRow::Options options;
        options.isSuggested = sample.suggested;
        layout->addWidget(new PanelActionRow(
            sample.title, sample.symbol, brand, options, [row, i] { row(i); }, keysView));
    }
    return column;
}

QString sampleStatus(PanelStatus status) {
    switch (status) {
    case PanelStatus::working:
        return QStringLiteral("Capture keys are on");
    case PanelStatus::off:
        return QStringLiteral("Capture keys are off");
    case PanelStatus::attention:
        return QStringLiteral("The desktop's screenshot keys are still on");
    case PanelStatus::recording:
        return QStringLiteral("Recording");
    }
    // This is reached only for a status outside the cases above, and it gives an empty string.
    return {};
}

PanelFooterAction sampleFooterAction(std::function<void()> perform) {
    return {QStringLiteral("folder"), QStringLiteral("Open Captures Folder"), QStringLiteral("12"),
            true, std::move(perform)};
}

} // namespace vimble::devtool
