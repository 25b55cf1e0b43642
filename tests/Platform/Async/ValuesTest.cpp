/*
 * Checks ObservableValue, which stores a value and notifies only when a set actually changes it.
 * It notifies by emitting a QObject signal, with or without the value, or by calling a plain
 * callback. It also checks weakCallback, which wraps a callable so that it runs only while its
 * QObject or shared_ptr owner is alive, without keeping that owner alive. TitleModel forwards its
 * setters to ObservableValue members. Its moc output is included at the end because the class is
 * defined in the .cpp.
 */
#include "Platform/Async/ObservableValue.h"
#include "Platform/Async/WeakOwner.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace vimble {

class TitleModel : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] QString title() const { return m_title.get(); }
    // set gets the object and its signal, and the signal carries the new title.
    void setTitle(QString title) { m_title.set(std::move(title), this, &TitleModel::titleChanged); }
    // countChanged takes no argument; set emits it all the same.
    void setCount(int count) { m_count.set(count, this, &TitleModel::countChanged); }

signals:
    void titleChanged(const QString& title);
    void countChanged();

private:
    ObservableValue<QString> m_title{QStringLiteral("Untitled")};
    // setCount(0) does not emit in the test below, so this starts out equal to 0.
    ObservableValue<int> m_count;
};

namespace {

TEST(ObservableValueTest, SetterEmitsOnlyOnRealChangeAfterStoring) {
    TitleModel model;
    QStringList seen;
    QObject::connect(&model, &TitleModel::titleChanged,
                     [&](const QString& title) { seen << title + "/" + model.title(); });

    // Equal to the initial "Untitled", so this set does not emit.
    model.setTitle(QStringLiteral("Untitled"));
    model.setTitle(QStringLiteral("Capture 1"));
    model.setTitle(QStringLiteral("Capture 1"));
    model.setTitle(QStringLiteral("Capture 2"));

    EXPECT_EQ(seen, (QStringList{"Capture 1/Capture 1", "Capture 2/Capture 2"}));
}

TEST(ObservableValueTest, SignalWithoutArgumentAndPlainNotifier) {
    TitleModel model;
    int emitted = 0;
    QObject::connect(&model, &TitleModel::countChanged, [&] { ++emitted; });
    model.setCount(0);
    model.setCount(3);
    model.setCount(3);
    EXPECT_EQ(emitted, 1);

    ObservableValue<int> value(1);
    int notified = 0;
    // set returns whether the value changed, and calls the notifier only when it did.
    EXPECT_FALSE(value.set(1, [&](int) { ++notified; }));
    EXPECT_TRUE(value.set(2, [&](int) { ++notified; }));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(value.get(), 2);
}

TEST(WeakOwnerTest, QObjectOwnerGoneMeansNoCall) {
    auto owner = std::make_unique<QObject>();
    int calls = 0;
    // The callable gets the owner by reference first, then the call's own arguments.
    auto callback = weakCallback(owner.get(), [&](QObject&, int step) { calls += step; });
    callback(2);
    owner.reset();
    // The owner is destroyed, so this call does nothing and calls stays 2.
    callback(5);
    EXPECT_EQ(calls, 2);
}

TEST(WeakOwnerTest, SharedOwnerIsNotKeptAlive) {
    struct Owner {
        int received = 0;
    };
    auto owner = std::make_shared<Owner>();
    auto callback = weakCallback(owner, [](Owner& self, int value) { self.received = value; });
    callback(4);
    EXPECT_EQ(owner->received, 4);
    // A use_count of 1 shows the callback holds no strong reference.
    EXPECT_EQ(owner.use_count(), 1);

    std::weak_ptr<Owner> watch = owner;
    owner.reset();
    EXPECT_TRUE(watch.expired());
    // With the owner expired, this call does nothing.
    callback(9);
}

} // namespace
} // namespace vimble

#include "ValuesTest.moc"
