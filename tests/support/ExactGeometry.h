#pragma once

#include <gtest/gtest.h>

#include <QPointF>
#include <QRectF>

namespace vimble::test {

// QRectF's and QPointF's own == are fuzzy and treat everything near zero alike; these compare
// each coordinate exactly (to within a few ulps).
inline void expectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_DOUBLE_EQ(actual.x(), expected.x());
    EXPECT_DOUBLE_EQ(actual.y(), expected.y());
    EXPECT_DOUBLE_EQ(actual.width(), expected.width());
    EXPECT_DOUBLE_EQ(actual.height(), expected.height());
}

inline void expectPoint(QPointF actual, QPointF expected) {
    EXPECT_DOUBLE_EQ(actual.x(), expected.x());
    EXPECT_DOUBLE_EQ(actual.y(), expected.y());
}

} // namespace vimble::test
