#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace vimble::test {

// Name generator for value-parameterised tests whose cases carry a `name` field:
// INSTANTIATE_TEST_SUITE_P(Cases, MyTest, testing::ValuesIn(kCases), vimble::test::caseName);
struct CaseNameGenerator {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        std::string out;
        bool upper = true;
        for (char c : std::string(info.param.name)) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
                upper = false;
            } else {
                upper = true;
            }
        }
        return out.empty() ? "Case" + std::to_string(info.index) : out;
    }
};

inline constexpr CaseNameGenerator caseName{};

} // namespace vimble::test
