/*
 * Reports that nothing is ever captured or busy, logs and drops every action, and tracks only
 * whether the X display is readable, emitting stateChanged when that changes outside preview.
 */
#include "Vimble/StandInCaptureSession.h"

#include "Platform/Log/Log.h"
#include "Platform/X11/XcbConnection.h"

namespace vimble {

void StandInCaptureSession::start() {
    refreshPermission();
}

void StandInCaptureSession::perform(CaptureAction action) {
    qCInfo(lcApp) << "No capture session in this build; dropped" << rawValue(action);
}

void StandInCaptureSession::refreshPermission() {
    // In preview the permission keeps its last value and no signal is emitted.
    if (m_preview) {
        return;
    }
    const bool permission = XcbConnection::displayReadable();
    if (permission != m_permission) {
        m_permission = permission;
        emit stateChanged();
    }
}

QCoro::Task<> StandInCaptureSession::shutdown() {
    co_return;
}

} // namespace vimble
