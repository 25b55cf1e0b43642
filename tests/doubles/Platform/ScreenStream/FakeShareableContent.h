#pragma once

#include "Platform/ScreenStream/ShareableContent.h"

#include <deque>

namespace vimble {

// Scripted content: each fetch takes the next scripted answer, the last one repeating.
class FakeShareableContent final : public ShareableContentProviding {
public:
    std::deque<Result<ShareableContent, ScreenStreamError>> answers;
    int fetches = 0;

    QCoro::Task<Result<ShareableContent, ScreenStreamError>> fetch() override {
        ++fetches;
        Result<ShareableContent, ScreenStreamError> answer = answers.front();
        if (answers.size() > 1) {
            answers.pop_front();
        }
        co_return answer;
    }
};

} // namespace vimble
