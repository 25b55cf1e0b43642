/*
 * Tests share a fixture that builds a SelectionSurface on the primary screen over a
 * FakeSelectionPicking. It feeds the surface synthetic mouse and key events through
 * QApplication::sendEvent, which delivers each one synchronously, so a test can check the result
 * on the very next line. The constructor builds the surface for display 7. make rebuilds it for
 * another display or for none, sizes it to 800 by 500 and registers it as the picker's only panel.
 * The reduce-motion lambda reads the reduceMotion field each time it is called, so a test can flip
 * the field after construction.
 */
#pragma once

#include "VimbleCapture/FakeSelectionPicking.h"
#include "VimbleCapture/SelectionSurface.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace vimble::test {

// One surface of 800 by 500 points over a fake picker, driven by synthetic events.
class SurfaceTest : public testing::Test {
protected:
    static constexpr std::uint32_t kDisplay = 7;

    SurfaceTest() { make(kDisplay); }

    void make(std::optional<std::uint32_t> display) {
        // The old surface is destroyed before the new one is created, so at no point do two
        // surfaces exist at once.
        surface.reset();
        surface = std::make_unique<SelectionSurface>(QGuiApplication::primaryScreen(), display,
                                                     picker.get());
        surface->resize(800, 500);
        surface->setReducesMotion([this] { return reduceMotion; });
        // Assigning replaces the whole panel list, so after a rebuild the picker no longer refers
        // to the destroyed surface.
        picker->panels = {surface.get()};
    }

    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        // Qt reports no changed button for a move, and it leaves the released button out of the
        // held set, so a release carries an empty held set while a press or a drag holds the left
        // button.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                          ? Qt::MouseButtons()
                                          : Qt::MouseButtons(Qt::LeftButton);
        // The global position comes from the surface's own mapping, so handlers that read global
        // coordinates agree with the local point.
        QMouseEvent event(type, at, surface->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(surface.get(), &event);
    }
    void press(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        mouse(QEvent::MouseButtonPress, at, modifiers);
    }
    void drag(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        mouse(QEvent::MouseMove, at, modifiers);
    }
    void release(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        mouse(QEvent::MouseButtonRelease, at, modifiers);
    }
    // A move without a button held.
    void hover(QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(surface.get(), &event);
    }
    void key(QEvent::Type type, int code, Qt::KeyboardModifiers modifiers = {},
             bool autoRepeat = false) {
        QKeyEvent event(type, code, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(surface.get(), &event);
    }

    // When nothing is selected this reads as a null QRectF, so tests compare against QRectF() for
    // none.
    QRectF selection() const { return surface->selection().value_or(QRectF()); }

    std::unique_ptr<FakeSelectionPicking> picker = std::make_unique<FakeSelectionPicking>();
    std::unique_ptr<SelectionSurface> surface;
    bool reduceMotion = false;
};

} // namespace vimble::test
