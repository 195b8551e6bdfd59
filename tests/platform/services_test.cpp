// Small platform services: persistent flags, settings, the clock, log masking.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "Ui.h"
#include "app/core/DataService.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Settings.h"

using namespace kvr;

TEST(PersistentFlags, StoredBooleansSurviveAndDefaultToFalse) {
    DataService::persistentButtonEnabled(true, "RES-1");
    EXPECT_TRUE(DataService::buttonEnabledWithKeyString("RES-1"));
    DataService::persistentButtonEnabled(false, "RES-1");
    EXPECT_FALSE(DataService::buttonEnabledWithKeyString("RES-1"));
    EXPECT_FALSE(DataService::buttonEnabledWithKeyString("never-stored"));
    // Written through at once: another reader of the file sees it.
    DataService::persistentButtonEnabled(true, "R2");
    // Reads the user's native settings directly, which shows that a flag is stored under its key
    // exactly as given, with no prefix or group.
    QSettings other(QSettings::NativeFormat, QSettings::UserScope, "kvr", "kvr");
    EXPECT_TRUE(other.value("R2").toBool());
}

TEST(SettingsTest, EnvironmentBeatsFileBeatsDefault) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    {
        // The inner scope matters: QSettings writes its pending values at the latest when it is
        // destroyed, so the file is complete before reload() reads it.
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue("server/baseUrl", "https://rent.example.test:5131");
        ini.setValue("map/key", "file-key");
    }
    qputenv("KVR_CONFIG", path.toUtf8());
    Settings::reload();
    // The file's address has no slash at the end, and one is added. The address from the
    // environment further down already has one and must not get a second.
    EXPECT_EQ(Settings::baseUrl(), "https://rent.example.test:5131/");
    EXPECT_EQ(Settings::value(Settings::MapKey), "file-key");
    qputenv("KVR_MAP_KEY", "env-key");
    qputenv("KVR_BASE_URL", "http://10.0.0.1:5131/");
    // No reload() comes between setting the variables and reading them, so the environment has to
    // count at once, while the file's values are picked up by reload().
    EXPECT_EQ(Settings::value(Settings::MapKey), "env-key");
    EXPECT_EQ(Settings::baseUrl(), "http://10.0.0.1:5131/");
    qunsetenv("KVR_BASE_URL");
    qunsetenv("KVR_MAP_KEY");
    qunsetenv("KVR_CONFIG");
    // With the variables gone, this reload also forgets the temporary file, so the checks below
    // see the defaults and later tests don't inherit these values.
    Settings::reload();
    EXPECT_EQ(Settings::baseUrl(), "http://127.0.0.1:5131/");
    EXPECT_EQ(Settings::value(Settings::ShareAppKey), "") << "no secret is built in";
}

TEST(ClockTest, ManualTimeFiresTimersInOrder) {
    QObject owner;
    QStringList fired;
    Timer repeat(&owner), once(&owner);
    // The label takes the clock's second at the moment of firing, so the expected r1, r2 and r3
    // count on the clock standing at second 0 when the test begins.
    QObject::connect(&repeat, &Timer::timeout, [&] { fired << QString("r%1").arg(Clock::now().time().second()); });
    QObject::connect(&once, &Timer::timeout, [&] { fired << "once"; });
    repeat.start(1000, true);
    once.start(2500, false);
    // One call covers several due times. The clock has to stop at each of them in turn, at 1000,
    // 2000, 2500 and 3000 ms; a jump straight to the end would label all the repeats r3.
    Clock::advance(3000);
    EXPECT_EQ(fired, (QStringList{"r1", "r2", "once", "r3"}));
    repeat.stop();
    Clock::advance(5000);
    // Neither timer adds to the list in these five seconds: one was stopped and the other was
    // started without repeating.
    EXPECT_EQ(fired.size(), 4);
    int n = 0;
    {
        QObject ctx;
        Clock::singleShot(100, &ctx, [&] { ++n; });
    }
    Clock::advance(200);
    EXPECT_EQ(n, 0) << "a single shot dies with its context";
}

TEST(LogMask, MasksSecretValuesInJsonText) {
    // The password holds an escaped quote, so a masker that ended the value at the first quote
    // would leave the rest of it readable. The pin is a bare number, which has to be masked as
    // well.
    const QString text =
        R"({"password" : "p@ss\"word", "member" : {"newPassword": "n1", "nick": "x"}, "pin":1234, "pkCode" : "" })";
    const QString masked = maskSecrets(text);
    for (const char* s : {"p@ss", "n1", "1234"})
        EXPECT_FALSE(masked.contains(s)) << s;
    // What is not secret keeps its spelling, down to the space after the colon.
    EXPECT_TRUE(masked.contains("\"nick\": \"x\""));
    // The overload for QVariant has to go down through maps and lists: this pin sits in a map, in
    // a list, in the outer map.
    EXPECT_EQ(maskSecrets(QVariant(QVariantMap{{"oldPassword", "o"}, {"l", QVariantList{QVariantMap{{"pin", "9"}}}}}))
                  .toMap()
                  .value("l")
                  .toList()
                  .first()
                  .toMap()
                  .value("pin"),
              QVariant("******"));
}

TEST(LogMask, MasksEverySpellingOfASecretKeyAndEscapesWhatCouldForgeOrHideALine) {
    struct Case {
        const char* what;
        QString text;
        QString secret; // never in the line
        QString shown;  // in the line as written
    };
    // Keys are compared after their escapes are read and without regard to case. Containing "pwd"
    // or "token" is enough to be secret, but "pin" inside "opinion" is not. In the last case the
    // real line break becomes \x0a and the written backslash becomes \x5c, so the two stay
    // distinct in the log.
    const QList<Case> cases = {
        {"first letter upper", R"({"Password":"s3cret-A"})", "s3cret-A", R"("Password":"******")"},
        {"PkCode and Pin", R"({"PkCode":"tok-B","Pin":7531})", "tok-B", R"("Pin":"******")"},
        {"passwd", R"({"passwd" : "s3cret-C", "mobile":"139"})", "s3cret-C", R"("mobile":"139")"},
        {"a key with pwd", R"({"userPwd":"s3cret-D"})", "s3cret-D", R"("userPwd":"******")"},
        {"a key with token, any case", R"({"accessTOKEN":"s3cret-E"})", "s3cret-E", "******"},
        {"token, an object as its value", R"({"token":{"a":"s3cret-F","b":[1,2]},"x":"y"})", "s3cret-F", R"("x":"y")"},
        {"a key written with an escape", R"({"\u0070assword":"s3cret-G"})", "s3cret-G", "******"},
        {"a string with a colon before the key", R"([["a", ":"], {"password":"s3cret-H"}])", "s3cret-H", "******"},
        {"cut short in the value", R"({"pin":"12 s3cret-I)", "s3cret-I", R"("pin":"******")"},
        {"a pin inside a word is no secret", R"({"opinion":"good"})", QString(), R"("opinion":"good")"},
        {"right-to-left override", QString::fromUtf8("{\"n\":\"abc\u202Eexe.txt\"}"), QString::fromUtf8("\u202E"),
         "abc\\u202eexe.txt"},
        {"isolates and marks", QString::fromUtf8("\u2066\u2069\u200E\u200F\u061C"), QString::fromUtf8("\u2066"),
         "\\u2066\\u2069\\u200e\\u200f\\u061c"},
        {"line and paragraph separators", QString::fromUtf8("a\u2028b\u2029c"), QString::fromUtf8("\u2028"),
         "a\\u2028b\\u2029c"},
        {"line breaks and escapes", "a\nb\\x0a", "\n", "a\\x0ab\\x5cx0a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString line = maskSecrets(c.text);
        // An empty secret is skipped because contains() is true for an empty string, and the check
        // would fail for a case that has nothing to hide.
        if (!c.secret.isEmpty())
            EXPECT_FALSE(line.contains(c.secret)) << line.toStdString();
        EXPECT_TRUE(line.contains(c.shown)) << line.toStdString();
    }
    EXPECT_TRUE(maskSecrets(QVariant(QVariantMap{{"Password", "p"}, {"myToken", "t"}, {"name", "n"}})).toMap()
                == (QVariantMap{{"Password", "******"}, {"myToken", "******"}, {"name", "n"}}));
}

TEST(DevicePlatform, MachineSettingPicksTheLayoutName) {
    Settings::setOverride(Settings::Machine, "iPhone4,1");
    EXPECT_EQ(DataService::doDevicePlatform(), "iPhone 4S (A1387/A1431)");
    Settings::setOverride(Settings::Machine, "x86_64");
    EXPECT_EQ(DataService::doDevicePlatform(), "iPhone Simulator");
    // The override belongs to no object and outlasts the test, so the simulator's name is not left
    // in force for the tests that follow.
    Settings::setOverride(Settings::Machine, "");
}
