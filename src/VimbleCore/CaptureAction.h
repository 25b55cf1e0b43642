#pragma once

#include "Base/RawValue.h"
#include "VimbleCore/CaptureShortcut.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <set>
#include <string_view>

namespace vimble {

// The capture actions, in the order of captureActions below.
enum class CaptureAction { screen, area, window, videoScreen, videoArea };

// What an action captures: the screen under the pointer, an area dragged out or a window picked.
// A recording opens its picker on the whole screen or on an area.
enum class CaptureActionTarget { screen, area, window };

// Where the tray menu offers an action: a row of its own (the name tests find it by and its
// symbol), or an item of the context menu of another action's row.
struct CaptureActionMenuPlace {
    const char* rowName = nullptr;
    const char* symbol = nullptr;
    std::optional<CaptureAction> itemOf = std::nullopt;
};

// Everything the app knows about one action; a new action is one more entry here.
struct CaptureActionInfo {
    CaptureAction action;
    // Stored in the settings (the bindings and the cloud's "shortcut.<raw value>" keys).
    std::string_view rawValue;
    // Untranslated; actionTitle gives it translated.
    const char* title;
    CaptureShortcut defaultShortcut;
    bool records = false;
    CaptureActionTarget target;
    CaptureActionMenuPlace menu = {};
};

// The order is part of the interface: hot keys are numbered by position + 1, and the welcome's
// key rows, the menu's rows and the stored bindings follow it.
inline constexpr std::array captureActions{
    CaptureActionInfo{
        .action = CaptureAction::screen,
        .rawValue = "screen",
        .title = QT_TRANSLATE_NOOP("vimble::CaptureAction", "Capture screen"),
        .defaultShortcut = {20, CaptureShortcut::shiftKey | CaptureShortcut::commandKey},
        .target = CaptureActionTarget::screen,
        .menu = {.rowName = "vb.menu.row.screen", .symbol = "menubar.dock.rectangle"},
    },
    CaptureActionInfo{
        .action = CaptureAction::area,
        .rawValue = "area",
        .title = QT_TRANSLATE_NOOP("vimble::CaptureAction", "Capture area"),
        .defaultShortcut = {21, CaptureShortcut::shiftKey | CaptureShortcut::commandKey},
        .target = CaptureActionTarget::area,
        .menu = {.rowName = "vb.menu.row.area", .symbol = "viewfinder"},
    },
    CaptureActionInfo{
        .action = CaptureAction::window,
        .rawValue = "window",
        .title = QT_TRANSLATE_NOOP("vimble::CaptureAction", "Capture window"),
        .defaultShortcut = CaptureShortcut::none(),
        .target = CaptureActionTarget::window,
        .menu = {.itemOf = CaptureAction::area},
    },
    CaptureActionInfo{
        .action = CaptureAction::videoScreen,
        .rawValue = "videoScreen",
        .title = QT_TRANSLATE_NOOP("vimble::CaptureAction", "Record screen"),
        .defaultShortcut = CaptureShortcut::none(),
        .records = true,
        .target = CaptureActionTarget::screen,
        .menu = {.itemOf = CaptureAction::videoArea},
    },
    CaptureActionInfo{
        .action = CaptureAction::videoArea,
        .rawValue = "videoArea",
        .title = QT_TRANSLATE_NOOP("vimble::CaptureAction", "Record area"),
        .defaultShortcut = {23, CaptureShortcut::shiftKey | CaptureShortcut::commandKey},
        .records = true,
        .target = CaptureActionTarget::area,
        .menu = {.rowName = "vb.menu.row.record", .symbol = "record.circle"},
    },
};

// Entries are looked up by the action's value.
static_assert([] {
    for (std::size_t i = 0; i < captureActions.size(); ++i) {
        if (captureActions[i].action != static_cast<CaptureAction>(i)) {
            return false;
        }
    }
    return true;
}());

template <>
struct EnumCases<CaptureAction> {
    static constexpr auto table = [] {
        std::array<std::pair<CaptureAction, std::string_view>, captureActions.size()> cases{};
        for (std::size_t i = 0; i < cases.size(); ++i) {
            cases[i] = {captureActions[i].action, captureActions[i].rawValue};
        }
        return cases;
    }();
};

[[nodiscard]] constexpr const CaptureActionInfo& captureActionInfo(CaptureAction action) {
    return captureActions[static_cast<std::size_t>(action)];
}

[[nodiscard]] QString actionTitle(CaptureAction action);

[[nodiscard]] constexpr CaptureShortcut defaultShortcut(CaptureAction action) {
    return captureActionInfo(action).defaultShortcut;
}

[[nodiscard]] std::set<CaptureAction> actionsWithDefaultShortcut();

} // namespace vimble
