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
    QSettings other(QSettings::NativeFormat, QSettings::UserScope, "kvr", "kvr");
    EXPECT_TRUE(other.value("R2").toBool());
}

TEST(SettingsTest, EnvironmentBeatsFileBeatsDefault) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue("server/baseUrl", "https://rent.example.test:5131");
        ini.setValue("map/key", "file-key");
    }
    qputenv("KVR_CONFIG", path.toUtf8());
    Settings::reload();
    EXPECT_EQ(Settings::baseUrl(), "https://rent.example.test:5131/");
    EXPECT_EQ(Settings::value(Settings::MapKey), "file-key");
    qputenv("KVR_MAP_KEY", "env-key");
    qputenv("KVR_BASE_URL", "http://10.0.0.1:5131/");
    EXPECT_EQ(Settings::value(Settings::MapKey), "env-key");
    EXPECT_EQ(Settings::baseUrl(), "http://10.0.0.1:5131/");
    qunsetenv("KVR_BASE_URL");
    qunsetenv("KVR_MAP_KEY");
    qunsetenv("KVR_CONFIG");
    Settings::reload();
    EXPECT_EQ(Settings::baseUrl(), "http://127.0.0.1:5131/");
    EXPECT_EQ(Settings::value(Settings::ShareAppKey), "") << "no secret is built in";
}

TEST(ClockTest, ManualTimeFiresTimersInOrder) {
    QObject owner;
    QStringList fired;
    Timer repeat(&owner), once(&owner);
    QObject::connect(&repeat, &Timer::timeout, [&] { fired << QString("r%1").arg(Clock::now().time().second()); });
    QObject::connect(&once, &Timer::timeout, [&] { fired << "once"; });
    repeat.start(1000, true);
    once.start(2500, false);
    Clock::advance(3000);
    EXPECT_EQ(fired, (QStringList{"r1", "r2", "once", "r3"}));
    repeat.stop();
    Clock::advance(5000);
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
    const QString text = R"({"password" : "p@ss\"word", "member" : {"newPassword": "n1", "nick": "x"}, "pin":1234, "pkCode" : "" })";
    const QString masked = maskSecrets(text);
    for (const char* s : {"p@ss", "n1", "1234"})
        EXPECT_FALSE(masked.contains(s)) << s;
    EXPECT_TRUE(masked.contains("\"nick\": \"x\""));
    EXPECT_EQ(maskSecrets(QVariant(QVariantMap{{"oldPassword", "o"}, {"l", QVariantList{QVariantMap{{"pin", "9"}}}}}))
                  .toMap()
                  .value("l")
                  .toList()
                  .first()
                  .toMap()
                  .value("pin"),
              QVariant("******"));
}

TEST(DevicePlatform, MachineSettingPicksTheLayoutName) {
    Settings::setOverride(Settings::Machine, "iPhone4,1");
    EXPECT_EQ(DataService::doDevicePlatform(), "iPhone 4S (A1387/A1431)");
    Settings::setOverride(Settings::Machine, "x86_64");
    EXPECT_EQ(DataService::doDevicePlatform(), "iPhone Simulator");
    Settings::setOverride(Settings::Machine, "");
}
