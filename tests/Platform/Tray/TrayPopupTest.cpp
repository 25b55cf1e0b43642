#include "Platform/Tray/TrayHost.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace vimble {
namespace {

// A factory that counts its calls and makes a fixed-size label.
struct CountingFactory {
    int calls = 0;
    QPointer<QWidget> made;

    std::function<QWidget*()> make() {
        return [this] {
            ++calls;
            auto* label = new QLabel(QStringLiteral("content"));
            label->setFixedSize(200, 120);
            made = label;
            return label;
        };
    }
};

TEST(TrayPopup, ContentFromAFactoryIsMadeOnceOnFirstUse) {
    TrayPopup popup;
    CountingFactory factory;
    popup.setContentFactory(factory.make());
    EXPECT_EQ(factory.calls, 0) << "nothing is built before the popup is used";

    QWidget* content = popup.content();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content, factory.made.data());
    EXPECT_EQ(content->parentWidget(), &popup) << "the popup owns what its factory made";
    EXPECT_EQ(popup.content(), content);
    popup.openAt(std::nullopt, QPoint(10, 10));
    popup.hide();
    popup.openAt(std::nullopt, QPoint(10, 10));
    popup.hide();
    EXPECT_EQ(factory.calls, 1);
}

TEST(TrayPopup, TheFirstOpeningMakesTheContentAndSizesToIt) {
    TrayPopup popup;
    CountingFactory factory;
    popup.setContentFactory(factory.make());
    popup.openAt(std::nullopt, QPoint(10, 10));
    EXPECT_EQ(factory.calls, 1);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.size(), QSize(200, 120)) << "sized to the content made for this opening";
    EXPECT_TRUE(factory.made && factory.made->isVisible());
    popup.hide();
}

TEST(TrayPopup, AFactoryAndPlainContentReplaceEachOther) {
    TrayPopup popup;
    CountingFactory first;
    popup.setContentFactory(first.make());
    ASSERT_NE(popup.content(), nullptr);

    // A new factory drops the content made by the old one; it waits for its own first use.
    CountingFactory second;
    popup.setContentFactory(second.make());
    EXPECT_TRUE(first.made.isNull()) << "replaced content is deleted";
    EXPECT_EQ(second.calls, 0);

    // Plain content before that first use: the waiting factory never runs.
    auto* plain = new QLabel(QStringLiteral("plain"));
    popup.setContent(plain);
    EXPECT_EQ(popup.content(), plain);
    popup.openAt(std::nullopt, QPoint(10, 10));
    popup.hide();
    EXPECT_EQ(second.calls, 0);

    // No content at all stays none.
    popup.setContent(nullptr);
    EXPECT_EQ(popup.content(), nullptr);
}

} // namespace
} // namespace vimble
