/*
 * Provides a desktop for tests as public fields: scripted state that the overrides return, plus
 * counters and records of what the selection asked for. Window reads and screen grabs are counted,
 * but screens and the pointer are not. A pointer or keyboard grab, once it succeeds, stays held
 * even if the device is later marked busy, until releaseInput clears both grabs.
 */
#pragma once

#include "VimbleCapture/SelectionDesktop.h"

#include <QGuiApplication>

#include <algorithm>
#include <vector>

namespace vimble {

// A desktop for tests: set windows, screens and pointer; grabs refused while the devices are
// marked busy; every activation recorded.
class FakeSelectionDesktop : public SelectionDesktop {
public:
    // Starts with one screen: the application's primary screen, with 7 as its second value.
    FakeSelectionDesktop() { allScreens = {{QGuiApplication::primaryScreen(), 7}}; }

    QList<CaptureWindow> onScreen;
    std::int32_t ownProcess = 100;
    QList<SelectionScreen> allScreens;
    QPointF pointerAt{10, 10};
    QImage picture;
    std::optional<std::uint32_t> active;
    std::vector<std::uint32_t> ownWindows;
    bool pointerBusy = false;
    bool keyboardBusy = false;

    int windowReads = 0;
    int screenGrabs = 0;
    int pointerTries = 0;
    int keyboardTries = 0;
    bool pointerHeld = false;
    bool keyboardHeld = false;
    std::vector<std::uint32_t> activations;

    QList<CaptureWindow> windows() override {
        ++windowReads;
        return onScreen;
    }
    [[nodiscard]] std::int32_t processId() const override { return ownProcess; }
    QList<SelectionScreen> screens() override { return allScreens; }
    QPointF pointer() override { return pointerAt; }
    QImage grabScreen(const SelectionScreen&) override {
        ++screenGrabs;
        return picture;
    }
    std::optional<std::uint32_t> activeWindow() override { return active; }
    bool isOwnWindow(std::uint32_t windowId) override {
        return std::find(ownWindows.begin(), ownWindows.end(), windowId) != ownWindows.end();
    }
    void activate(std::uint32_t windowId) override { activations.push_back(windowId); }
    bool grabPointer(QWidget*) override {
        ++pointerTries;
        // With pointerBusy set this returns false; clear it and it returns true; set it again and
        // it still returns true until releaseInput().
        pointerHeld = pointerHeld || !pointerBusy;
        return pointerHeld;
    }
    bool grabKeyboard(QWidget*) override {
        ++keyboardTries;
        keyboardHeld = keyboardHeld || !keyboardBusy;
        return keyboardHeld;
    }
    // Releases both grabs together; there is no way to release only one.
    void releaseInput() override {
        pointerHeld = false;
        keyboardHeld = false;
    }
};

} // namespace vimble
