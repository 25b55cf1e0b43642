#pragma once

#include "Base/RawValue.h"

#include <QCoro/QCoroTask>

namespace vimble {

enum class MicrophoneAuthorization { notDetermined, restricted, denied, authorized };

template <>
struct EnumCases<MicrophoneAuthorization> {
    static constexpr std::array<std::pair<MicrophoneAuthorization, std::string_view>, 4> table{{
        {MicrophoneAuthorization::notDetermined, "notDetermined"},
        {MicrophoneAuthorization::restricted, "restricted"},
        {MicrophoneAuthorization::denied, "denied"},
        {MicrophoneAuthorization::authorized, "authorized"},
    }};
};

// Microphone authorisation. Main thread only.
class MicrophoneAccessProviding {
public:
    virtual ~MicrophoneAccessProviding() = default;

    // The current status, read afresh; the pickers' gate reads it without asking.
    [[nodiscard]] virtual MicrophoneAuthorization status() const = 0;
    // True at once when authorised; asks only when not determined; false at once otherwise.
    virtual QCoro::Task<bool> requestAccess() = 0;
    // Opens the microphone settings, only when access is denied or restricted.
    virtual void openSettings() = 0;
};

// Linux has no microphone authorisation: every PulseAudio client may record.
class MicrophoneAccess : public MicrophoneAccessProviding {
public:
    [[nodiscard]] MicrophoneAuthorization status() const override {
        return MicrophoneAuthorization::authorized;
    }
    QCoro::Task<bool> requestAccess() override { co_return true; }
    void openSettings() override {}
};

} // namespace vimble
