// The shared list: one signal per refill, records held elsewhere stay valid,
// rows found by identity.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/SharedList.h"

using namespace kvr;

namespace {
struct Note {
    QString text;
};
} // namespace

TEST(SharedList, ARefillEmitsOnceAndKeepsHeldRecordsAlive) {
    SharedList<Note> list;
    // The signal sits in a base class that is no template, since moc does not support templates
    // with signals.
    QSignalSpy refilled(&list, &SharedListSignals::refilled);
    list.refill(
        {std::make_shared<Note>(Note{"a"}), std::make_shared<Note>(Note{"b"}), std::make_shared<Note>(Note{"c"})});
    EXPECT_EQ(refilled.count(), 1);
    const std::shared_ptr<Note> held = list.at(1);

    const auto equalText = std::make_shared<Note>(Note{"b"});
    // The new content is built from the list's own record, so "c" moves from index 2 to 0 and
    // stays the same object.
    list.refill({list.at(2), equalText});
    EXPECT_EQ(refilled.count(), 2);
    EXPECT_EQ(held->text, "b") << "a record a screen holds outlives the refill";
    // Records are compared by address, so the new "b" does not count as the one held.
    EXPECT_EQ(list.indexOf(held.get()), -1) << "an equal record is not the same record";
    EXPECT_EQ(list.indexOf(equalText.get()), 1);
    // Two records remain, so 2 is just past the end; value() answers null there and for negative
    // rows.
    EXPECT_EQ(list.value(2), nullptr);
    EXPECT_EQ(list.value(-1), nullptr);

    list.refill({});
    EXPECT_EQ(refilled.count(), 3) << "an empty refill is still one reload";
    EXPECT_TRUE(list.isEmpty());
}
