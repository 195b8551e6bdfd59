/*
 * Checks that a server time is accepted only as a real date in one exact form, and that
 * differences and output follow its written clock fields, whatever the machine's time zone.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "platform/ServerTime.h"

namespace kvr {
namespace {

TEST(ServerTime, ReadsOnlyTheExactPattern) {
    const std::pair<const char*, bool> cases[] = {
        {"2026-12-17 10:00:00", true},  {"2026-02-29 10:00:00", false},     {"2026-12-17 24:00:00", false},
        {"2026-12-17T10:00:00", false}, {"2026-12-17 10:00", false},        {"2026-12-17 10:00:00.5", false},
        {" 2026-12-17 10:00:0", false}, {"２０２６-12-17 10:00:00", false}, {"", false},
    };
    for (const auto& [text, ok] : cases) {
        EXPECT_EQ(ServerTime::parse(QString::fromUtf8(text)).has_value(), ok) << text;
    }
}

TEST(ServerTime, DifferencesIgnoreTheMachinesTimeZone) {
    // Across a European daylight-saving change, a local reading would lose an hour.
    qputenv("TZ", "Europe/Berlin");
    const auto a = ServerTime::parse(QStringLiteral("2026-03-29 01:30:00"));
    const auto b = ServerTime::parse(QStringLiteral("2026-03-29 03:30:00"));
    ASSERT_TRUE(a && b);
    // Berlin clocks jump from 02:00 to 03:00 that night, so as local times the two would be 3600
    // seconds apart and not 7200.
    EXPECT_EQ(a->secsTo(*b), 2 * 3600);
    EXPECT_EQ(ServerTime::format(*b), QStringLiteral("2026-03-29 03:30:00"));
    qunsetenv("TZ");
}

TEST(ServerTime, LocalWallClockKeepsTheLocalFields) {
    const QDateTime t(QDate(2026, 12, 17), QTime(2, 3, 4, 567), QTimeZone::utc());
    const QDateTime local = t.toLocalTime();
    // The expected text comes from Qt's own conversion, so the test holds in any zone; both sides
    // drop the 567 milliseconds.
    EXPECT_EQ(ServerTime::format(ServerTime::localWallClock(t)), local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace
} // namespace kvr
