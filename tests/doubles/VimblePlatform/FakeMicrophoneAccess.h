#pragma once

#include "VimblePlatform/MicrophoneAccessProviding.h"

namespace vimble {

// Every status for tests and previews: a request while not determined is answered with
// `answer` and settles the status; the settings are "opened" (counted) when denied or restricted.
class FakeMicrophoneAccess : public MicrophoneAccessProviding {
public:
    MicrophoneAuthorization current = MicrophoneAuthorization::notDetermined;
    bool answer = true;
    int requests = 0;
    int settingsOpened = 0;

    [[nodiscard]] MicrophoneAuthorization status() const override { return current; }
    QCoro::Task<bool> requestAccess() override {
        switch (current) {
        case MicrophoneAuthorization::authorized:
            co_return true;
        case MicrophoneAuthorization::notDetermined:
            ++requests;
            current =
                answer ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::denied;
            co_return answer;
        case MicrophoneAuthorization::restricted:
        case MicrophoneAuthorization::denied:
            co_return false;
        }
        co_return false;
    }
    void openSettings() override {
        if (current == MicrophoneAuthorization::denied ||
            current == MicrophoneAuthorization::restricted) {
            ++settingsOpened;
        }
    }
};

} // namespace vimble
