// The member's position: a fixed position on the Clock, an NMEA replay,
// scripted fixes, and settings that cannot give a fix.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "Ui.h"
#include "Warnings.h"
#include "platform/Clock.h"
#include "platform/LocationService.h"
#include "platform/Settings.h"

using namespace kvr;
using namespace kvr::test;

namespace {
// Takes the first argument of the recorded signals, in order of arrival; it fits spies on
// LocationService::fixed.
QList<LocationFix> fixesOf(const QSignalSpy& spy) {
    QList<LocationFix> out;
    for (const auto& args : spy)
        out.append(args.at(0).value<LocationFix>());
    return out;
}

// A replay of these sentences from now on.
void replay(const QTemporaryDir& dir, const QByteArray& sentences) {
    // ASSERT leaves just this helper, not the calling test, and compiles only because the helper
    // returns void.
    const QString path = dir.filePath("walk.nmea");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sentences);
    f.close();
    // Set after the file is closed, so a service that reads the setting finds the complete text on
    // disk.
    Settings::setOverride(QStringLiteral("location/nmeaFile"), path);
}
} // namespace

TEST(LocationServiceTest, FixedPositionAtEachStartThenEverySecond) {
    // The blanks at both ends and after the comma are deliberate: they must not spoil the number
    // parsing.
    Settings::setOverride(QStringLiteral("location/fixed"), QStringLiteral(" 32.0701, 118.7802 "));
    LocationService a, b;
    QSignalSpy fa(&a, &LocationService::fixed), fb(&b, &LocationService::fixed);
    a.start();
    EXPECT_EQ(fa.size(), 0) << "never inside start()";
    // The first fix is queued by start() and delivered here, before the Clock has moved.
    processEvents();
    ASSERT_EQ(fa.size(), 1);
    EXPECT_EQ(fixesOf(fa).first().coord, (GeoCoord{32.0701, 118.7802}));
    EXPECT_FALSE(fixesOf(fa).first().heading);
    advance(3000);
    // One fix at the start and one for each of the three seconds.
    EXPECT_EQ(fa.size(), 4);

    // A second listener gets the position at its start; both hear the ticks.
    b.start();
    processEvents();
    EXPECT_EQ(fb.size(), 1);
    advance(1000);
    // The one tick reaches both listeners: a goes from 4 to 5 and b from 1 to 2.
    EXPECT_EQ(fa.size(), 5);
    EXPECT_EQ(fb.size(), 2);

    // Stopped: nothing more; started again: at once.
    a.stop();
    advance(2500); // restarted between two ticks
    EXPECT_EQ(fa.size(), 5);
    a.start();
    processEvents();
    EXPECT_EQ(fa.size(), 6);
    // The restart lies half a second past a tick, so a repeated old fix would carry an earlier
    // time.
    EXPECT_EQ(fixesOf(fa).last().time, Clock::now()) << "a fresh fix, not the last tick";
}

TEST(LocationServiceTest, StartAndStopInOneTurnDeliversNothing) {
    Settings::setOverride(QStringLiteral("location/fixed"), QStringLiteral("32.07,118.78"));
    LocationService s;
    QSignalSpy fixes(&s, &LocationService::fixed);
    s.start();
    // Must take back the fix that start() has queued. Moving the Clock by 1.5 s then passes a
    // tick, which must stay silent too.
    s.stop();
    processEvents();
    advance(1500);
    EXPECT_EQ(fixes.size(), 0);
}

TEST(LocationServiceTest, ReplaysAnNmeaFileWithHeadingFromTheCourse) {
    // Three fixes a tenth of a second apart, walking north-east then east.
    QTemporaryDir dir;
    // Positions are degrees and minutes run together: 3203.9600 is 32° 3.96', or 32 + 3.96 / 60 =
    // 32.066. The field before the date is the course that becomes the heading. The two digits
    // after the star are a checksum over the sentence, so an edited sentence needs a new one.
    replay(dir, "$GPRMC,020000.00,A,3203.9600,N,11847.0400,E,2.7,45.0,171226,,,A*6B\r\n"
                "$GPRMC,020000.10,A,3203.9610,N,11847.0410,E,2.7,45.0,171226,,,A*6A\r\n"
                "$GPRMC,020000.20,A,3203.9610,N,11847.0430,E,2.7,90.0,171226,,,A*63\r\n");
    LocationService s;
    QSignalSpy fixes(&s, &LocationService::fixed), failed(&s, &LocationService::unavailable);
    s.start();
    ASSERT_TRUE(waitUntil([&] { return fixes.size() >= 3; }, 5000)) << fixes.size();
    // Waits on beyond the third fix, so that a sentence delivered twice would be counted.
    processEvents(300);
    ASSERT_EQ(fixes.size(), 3) << "each sentence once";
    const QList<LocationFix> got = fixesOf(fixes);
    EXPECT_NEAR(got[0].coord.lat, 32 + 3.96 / 60, 1e-9);
    EXPECT_NEAR(got[0].coord.lng, 118 + 47.04 / 60, 1e-9);
    EXPECT_NEAR(got[2].coord.lng, 118 + 47.043 / 60, 1e-9);
    ASSERT_TRUE(got[0].heading && got[2].heading);
    EXPECT_DOUBLE_EQ(*got[0].heading, 45.0);
    EXPECT_DOUBLE_EQ(*got[2].heading, 90.0);
    EXPECT_EQ(failed.size(), 0);
    // lastFix() is static: the last position belongs to the whole service, not to one listener.
    ASSERT_TRUE(LocationService::lastFix());
    EXPECT_EQ(LocationService::lastFix()->coord, got[2].coord);
}

TEST(LocationServiceTest, AReplayStartsAgainFromItsFirstSentenceOnRequest) {
    QTemporaryDir dir;
    replay(dir, "$GPRMC,020000.00,A,3203.9600,N,11847.0400,E,2.7,45.0,171226,,,A*6B\r\n"
                "$GPRMC,020000.10,A,3203.9610,N,11847.0410,E,2.7,45.0,171226,,,A*6A\r\n");
    LocationService s;
    QSignalSpy fixes(&s, &LocationService::fixed);
    s.start();
    ASSERT_TRUE(waitUntil([&] { return fixes.size() >= 2; }, 5000));
    processEvents(200);
    // From here the spy counts only what the restarted replay sends. The pause before it let any
    // late fix of the first run arrive.
    fixes.clear();

    LocationService::replayFromStart();
    ASSERT_TRUE(waitUntil([&] { return fixes.size() >= 2; }, 5000));
    processEvents(200);
    const QList<LocationFix> again = fixesOf(fixes);
    ASSERT_EQ(again.size(), 2) << "each sentence once more, none twice";
    EXPECT_NEAR(again[0].coord.lat, 32 + 3.96 / 60, 1e-9);
    EXPECT_NEAR(again[1].coord.lat, 32 + 3.961 / 60, 1e-9);
}

TEST(LocationServiceTest, UnusableSettingsLogOnceAndGiveNoFix) {
    struct Case {
        const char* key;
        const char* value;
    };
    // In order: no number, one number alone, a latitude beyond 90, a wrong separator, and a replay
    // file that does not exist.
    for (const Case c :
         {Case{"location/fixed", "abc"}, Case{"location/fixed", "32.07"}, Case{"location/fixed", "91,118.78"},
          Case{"location/fixed", "32.07;118.78"}, Case{"location/nmeaFile", "/nonexistent/walk.nmea"}}) {
        // The last case uses another key, so the fixed position of the case before it must not
        // stay set.
        Settings::clearOverrides();
        Settings::setOverride(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        Warnings warnings;
        LocationService s;
        QSignalSpy fixes(&s, &LocationService::fixed), failed(&s, &LocationService::unavailable);
        s.start();
        processEvents();
        advance(3000);
        EXPECT_EQ(fixes.size(), 0) << c.value;
        // Counted after three seconds of Clock time: the failure is reported once and not again at
        // the ticks.
        EXPECT_EQ(failed.size(), 1) << c.value;
        EXPECT_EQ(warnings.seen().size(), 1) << c.value;
        s.stop();
    }
}

TEST(LocationServiceTest, ScriptedFixesReachRunningListenersOnly) {
    LocationService::useScriptedFixes();
    Settings::setOverride(QStringLiteral("location/fixed"), QStringLiteral("abc")); // ignored when scripted
    LocationService running, stopped;
    QSignalSpy fr(&running, &LocationService::fixed), fs(&stopped, &LocationService::fixed);
    QSignalSpy failed(&running, &LocationService::unavailable);
    running.start();
    processEvents();
    EXPECT_EQ(fr.size(), 0) << "no fix before the first one is scripted";
    EXPECT_EQ(failed.size(), 0);
    const LocationFix fix{{32.07, 118.78}, 270.0, Clock::now()};
    LocationService::injectFix(fix);
    // No processEvents() in between: an injected fix reaches running listeners inside the call,
    // unlike the one at a start.
    ASSERT_EQ(fr.size(), 1);
    EXPECT_EQ(fixesOf(fr).first().heading, 270.0);
    EXPECT_EQ(fs.size(), 0);
    // A later start hears the last fix at once.
    stopped.start();
    processEvents();
    ASSERT_EQ(fs.size(), 1);
    EXPECT_EQ(fixesOf(fs).first().coord, fix.coord);

    LocationService::injectFailure(QStringLiteral("denied"));
    EXPECT_EQ(failed.size(), 1);
    // The text given to injectFailure() is the signal's first argument.
    EXPECT_EQ(failed.first().at(0).toString(), "denied");
}
