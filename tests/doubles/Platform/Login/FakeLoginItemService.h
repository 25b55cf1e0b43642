#pragma once

#include "Platform/Login/LoginItemService.h"

#include <optional>

namespace vimble {

// A login item service for tests: registering sets the status it was told to answer with, unless
// a failure is set; every call is counted.
class FakeLoginItemService : public LoginItemService {
public:
    LoginItemStatus current = LoginItemStatus::notRegistered;
    // What a successful registration leaves (enabled, or requiresApproval).
    LoginItemStatus afterRegister = LoginItemStatus::enabled;
    std::optional<QString> failWith;
    mutable int statusReads = 0;
    int registers = 0;
    int unregisters = 0;

    [[nodiscard]] LoginItemStatus status() const override {
        ++statusReads;
        return current;
    }
    [[nodiscard]] Result<void, QString> registerApp() override {
        ++registers;
        if (failWith) {
            return *failWith;
        }
        current = afterRegister;
        return {};
    }
    [[nodiscard]] Result<void, QString> unregisterApp() override {
        ++unregisters;
        if (failWith) {
            return *failWith;
        }
        current = LoginItemStatus::notRegistered;
        return {};
    }
};

} // namespace vimble
