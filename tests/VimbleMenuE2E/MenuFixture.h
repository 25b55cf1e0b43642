#pragma once

#include "Vimble/AppFakes.h"

#include "Vimble/AppModel.h"
#include "Vimble/CaptureActionRow.h"
#include "Vimble/MenuView.h"

#include "VimbleRecording/FakeRecordingController.h"
#include "support/EventLoopWait.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace vimble::test {

// Logs when the window it watches hides, into the services' log.
class HideLogger final : public QObject {
public:
    HideLogger(QWidget& window, CallLog log)
        : m_log(std::move(log)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            m_log->append(QStringLiteral("panel closed"));
        }
        return false;
    }

private:
    CallLog m_log;
};

// The real menu over a model of fakes, with a fake recorder that the fake session follows, in a
// window of its own that stands in for the tray's panel.
struct MenuFixture {
    explicit MenuFixture(bool snapshot = false) {
        AppDependencies made = services.dependencies();
        made.recording = recorder.get();
        made.presentWelcome = [log = services.log](AppModel&) {
            log->append(QStringLiteral("welcome"));
        };
        model = std::make_unique<AppModel>(services.defaults, std::move(made));
        model->setSnapshot(snapshot);
        QObject::connect(recorder.get(), &RecordingControlling::machineChanged, recorder.get(),
                         [this](const RecordingMachine& machine) {
                             services.session->recording = machine.state().isActive();
                             services.session->change();
                         });
        MenuViewServices extra;
        extra.showGuide = [log = services.log] { log->append(QStringLiteral("guide")); };
        extra.showPreferences = [log = services.log] {
            log->append(QStringLiteral("preferences window"));
        };
        extra.openKeyboardSettings = [log = services.log] {
            log->append(QStringLiteral("keyboard settings"));
        };
        extra.keyboardSettingsFound = [this] {
            ++settingsLookups;
            return settingsFound;
        };
        extra.openFolder = [log = services.log](const QUrl& folder) {
            log->append(QStringLiteral("open ") + folder.toLocalFile());
        };
        view = new MenuView(*model, std::move(extra));
        auto* layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        panel.setFixedWidth(336);
    }
    ~MenuFixture() {
        // Whatever a test left running ends as a stop would end it.
        delete view;
    }

    // Shows the panel and waits until it is on screen; the log starts empty after it.
    void open() {
        panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
        services.log->clear();
    }

    // Drives the fake recorder through the sessions of a real one into the state.
    void recordTo(RecordingState::Kind kind) {
        using Kind = RecordingState::Kind;
        using Event = RecordingEvent::Kind;
        const int countdown = kind == Kind::countingDown || kind == Kind::preparing ? 3 : 0;
        (void)recorder->start(1, std::nullopt, false, countdown, QUrl());
        const std::map<Kind, std::vector<Event>> paths{
            {Kind::countingDown, {}},
            {Kind::preparing, {Event::prepare}},
            {Kind::recording, {}},
            {Kind::pausing, {Event::pause}},
            {Kind::paused, {Event::pause, Event::segmentClosed}},
            {Kind::resuming, {Event::pause, Event::segmentClosed, Event::resume}},
            {Kind::finalizing, {Event::stop}},
            {Kind::finished, {Event::stop, Event::completed}},
        };
        for (const Event event : paths.at(kind)) {
            ASSERT_TRUE(recorder->apply(event)) << rawValue(kind).toStdString();
        }
        ASSERT_EQ(recorder->machine().state().kind(), kind);
    }

    [[nodiscard]] CaptureActionRow& row(MenuView::Row which) const {
        CaptureActionRow* found = view->row(which);
        EXPECT_NE(found, nullptr);
        return *found;
    }
    [[nodiscard]] QAbstractButton& action(MenuView::Row which) const {
        return *static_cast<QAbstractButton*>(row(which).actionButton());
    }
    [[nodiscard]] QAbstractButton& keys(MenuView::Row which) const {
        return *static_cast<QAbstractButton*>(row(which).trailing());
    }

    FakeServices services;
    // What the lookup of the desktop's settings app answers, and how often it was asked.
    bool settingsFound = true;
    int settingsLookups = 0;
    std::shared_ptr<FakeRecordingController> recorder = std::make_shared<FakeRecordingController>();
    std::unique_ptr<AppModel> model;
    QWidget panel;
    // A test may hand it to another window, which then deletes it.
    QPointer<MenuView> view;
};

} // namespace vimble::test
