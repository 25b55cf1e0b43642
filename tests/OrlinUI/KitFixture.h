#pragma once

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

namespace vimble::test {

// Kit tests draw with the render tool's text: DejaVu Sans at a 13 px body size.
class KitTest : public testing::Test {
protected:
    void SetUp() override {
        QFont body(QStringLiteral("DejaVu Sans"));
        body.setPixelSize(13);
        QApplication::setFont(body);
    }
};

} // namespace vimble::test
