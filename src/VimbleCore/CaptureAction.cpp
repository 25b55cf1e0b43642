/*
 * Gives actions their translated titles and collects the actions whose table entry carries a
 * default shortcut.
 */
#include "VimbleCore/CaptureAction.h"

#include <QCoreApplication>

namespace vimble {

QString actionTitle(CaptureAction action) {
    // The context must match the one given to QT_TRANSLATE_NOOP in the table, or no translation is
    // found.
    return QCoreApplication::translate("vimble::CaptureAction", captureActionInfo(action).title);
}

std::set<CaptureAction> actionsWithDefaultShortcut() {
    std::set<CaptureAction> actions;
    for (const CaptureActionInfo& info : captureActions) {
        if (!info.defaultShortcut.isNone()) {
            actions.insert(info.action);
        }
    }
    return actions;
}

} // namespace vimble
