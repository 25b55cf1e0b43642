#pragma once

#include <string>

namespace vimble::test {

// A case's file in its program's results folder (CaseResultRecorder, TestCaseResult.cpp): the
// case's full name, the slashes of parameterised cases made '+'.
inline std::string caseResultFileName(std::string name) {
    for (char& c : name) {
        if (c == '/') {
            c = '+';
        }
    }
    return name;
}

} // namespace vimble::test
