/*
 * Checks how the machine identifier, the readable platform name and the device code are obtained.
 * The identifier comes from uname() or from an override, and platformName() looks it up, giving
 * back the identifier itself when it has no name for it. The override is static state shared by
 * the tests, so the fixture clears it after each one. The device code is checked for its form, for
 * being the same on a second call and for not containing the system's machine id.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <QRegularExpression>
#include <QSysInfo>

#include "platform/Device.h"

namespace kvr {
namespace {

class DeviceTest : public testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so an override cannot reach the next test.
    void TearDown() override { Device::setMachineIdentifierOverride({}); }
};

TEST_F(DeviceTest, PlatformNameMapsKnownIdentifiersAndPassesOthersThrough) {
    const std::pair<const char*, const char*> cases[] = {
        {"iPhone4,1", "iPhone 4S (A1387/A1431)"},
        {"iPhone3,2", "iPhone 4 (A1332)"},
        {"iPhone3,3", "iPhone 4 (A1349)"},
        {"iPhone5,4", "iPhone 5c (A1507/A1516/A1526/A1529)"},
        {"iPhone8,2", "iPhone 6s Plus"},
        {"iPod5,1", "iPod Touch 5G (A1421/A1509)"},
        {"iPad2,4", "iPad 2 (A1395+New Chip)"},
        {"iPad4,6", "iPad Mini 2G (A1491)"},
        {"i386", "iPhone Simulator"},
        {"x86_64", "iPhone Simulator"},
        {"iPhone9,1", "iPhone9,1"},
        {"aarch64", "aarch64"},
    };
    for (const auto& [identifier, name] : cases) {
        Device::setMachineIdentifierOverride(QString::fromLatin1(identifier));
        EXPECT_EQ(Device::machineIdentifier().toStdString(), identifier);
        EXPECT_EQ(Device::platformName().toStdString(), name) << identifier;
    }
}

TEST_F(DeviceTest, MachineIdentifierComesFromUnameUnlessOverridden) {
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(Device::machineIdentifier().toStdString(), names.machine);

    Device::setMachineIdentifierOverride(QStringLiteral("iPhone5,2"));
    EXPECT_EQ(Device::platformName().toStdString(), "iPhone 5 (A1429/A1442)");

    Device::setMachineIdentifierOverride({});
    EXPECT_EQ(Device::machineIdentifier().toStdString(), names.machine);
}

TEST_F(DeviceTest, DeviceCodeIsAStableNameBasedUuidThatHidesTheMachineId) {
    const QString code = Device::deviceCode();
    // The 5 opening the third group marks a name-based SHA-1 UUID, and 8, 9, A or B opening the
    // fourth its variant. Lower-case digits and braces are refused.
    static const QRegularExpression format(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    EXPECT_TRUE(format.match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(Device::deviceCode(), code);

    const QString machineId = QString::fromLatin1(QSysInfo::machineUniqueId()).trimmed();
    // Every string contains the empty one, so without an id the next check would fail for no real
    // reason.
    ASSERT_FALSE(machineId.isEmpty());
    // The dashes go first, since they could split up a match; remove() changes its string, hence
    // the copy.
    EXPECT_FALSE(QString(code).remove(u'-').contains(machineId, Qt::CaseInsensitive));
}

} // namespace
} // namespace kvr
