/*
 * Gives the client a stable code for the machine it runs on and a readable model name. The code is
 * a version 5 UUID, hashed from a fixed namespace and a machine id, so the same id gives the same
 * code at every start. The model name starts from the hardware identifier, which is the override
 * if one is set and otherwise what uname() reports, and is looked up in a fixed table. An override
 * changes the model name but not the device code.
 */
#include "platform/Device.h"

#include <sys/utsname.h>

#include <QFile>
#include <QHash>
#include <QSysInfo>
#include <QUuid>

namespace kvr {

namespace {

// Our vendor's namespace for name-based device codes. Changing it changes
// every device code, so it must stay as it is.
constexpr QUuid kDeviceNamespace{0x4c8829b4, 0xa26f, 0x4aa5, 0xb9, 0xf3, 0x02, 0xe1, 0x19, 0x72, 0xd7, 0xf2};

// A static inside a function is built on first use, so the override can be set or read even while
// other statics are still being initialised.
QString& machineOverride() {
    static QString value;
    return value;
}

// Takes the first source that is not empty. Another order could give a machine another id, and
// with it another device code. Trimming matters too: the line break that ends /etc/machine-id
// would otherwise be hashed along.
QByteArray machineId() {
    QByteArray id = QSysInfo::machineUniqueId().trimmed();
    if (id.isEmpty()) {
        QFile file(QStringLiteral("/etc/machine-id"));
        if (file.open(QIODevice::ReadOnly))
            id = file.readAll().trimmed();
    }
    // With the host name as source, the device code lasts as long as that name does.
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    return id;
}

} // namespace

QString Device::deviceCode() {
    // Worked out once per process; a machine id that changes meanwhile shows up only after a
    // restart.
    static const QString code =
        QUuid::createUuidV5(kDeviceNamespace, machineId()).toString(QUuid::WithoutBraces).toUpper();
    return code;
}

QString Device::machineIdentifier() {
    // Checked on each call, so a new override counts at once and an empty one brings back the
    // hardware value.
    if (!machineOverride().isEmpty())
        return machineOverride();
    struct utsname names {};
    if (uname(&names) != 0)
        return {};
    return QString::fromLocal8Bit(names.machine);
}

void Device::setMachineIdentifierOverride(const QString& identifier) {
    machineOverride() = identifier;
}

QString Device::platformName() {
    const QString identifier = machineIdentifier();
    static const QHash<QString, QString> names{
        {QStringLiteral("iPhone1,1"), QStringLiteral("iPhone 2G (A1203)")},
        {QStringLiteral("iPhone1,2"), QStringLiteral("iPhone 3G (A1241/A1324)")},
        {QStringLiteral("iPhone2,1"), QStringLiteral("iPhone 3GS (A1303/A1325)")},
        {QStringLiteral("iPhone3,1"), QStringLiteral("iPhone 4 (A1332)")},
        {QStringLiteral("iPhone3,2"), QStringLiteral("iPhone 4 (A1332)")},
        {QStringLiteral("iPhone3,3"), QStringLiteral("iPhone 4 (A1349)")},
        {QStringLiteral("iPhone4,1"), QStringLiteral("iPhone 4S (A1387/A1431)")},
        {QStringLiteral("iPhone5,1"), QStringLiteral("iPhone 5 (A1428)")},
        {QStringLiteral("iPhone5,2"), QStringLiteral("iPhone 5 (A1429/A1442)")},
        {QStringLiteral("iPhone5,3"), QStringLiteral("iPhone 5c (A1456/A1532)")},
        {QStringLiteral("iPhone5,4"), QStringLiteral("iPhone 5c (A1507/A1516/A1526/A1529)")},
        {QStringLiteral("iPhone6,1"), QStringLiteral("iPhone 5s (A1453/A1533)")},
        {QStringLiteral("iPhone6,2"), QStringLiteral("iPhone 5s (A1457/A1518/A1528/A1530)")},
        {QStringLiteral("iPhone7,1"), QStringLiteral("iPhone 6 Plus (A1522/A1524)")},
        {QStringLiteral("iPhone7,2"), QStringLiteral("iPhone 6 (A1549/A1586)")},
        {QStringLiteral("iPhone8,1"), QStringLiteral("iPhone 6s")},
        {QStringLiteral("iPhone8,2"), QStringLiteral("iPhone 6s Plus")},
        {QStringLiteral("iPod1,1"), QStringLiteral("iPod Touch 1G (A1213)")},
        {QStringLiteral("iPod2,1"), QStringLiteral("iPod Touch 2G (A1288)")},
        {QStringLiteral("iPod3,1"), QStringLiteral("iPod Touch 3G (A1318)")},
        {QStringLiteral("iPod4,1"), QStringLiteral("iPod Touch 4G (A1367)")},
        {QStringLiteral("iPod5,1"), QStringLiteral("iPod Touch 5G (A1421/A1509)")},
        {QStringLiteral("iPad1,1"), QStringLiteral("iPad 1G (A1219/A1337)")},
        {QStringLiteral("iPad2,1"), QStringLiteral("iPad 2 (A1395)")},
        {QStringLiteral("iPad2,2"), QStringLiteral("iPad 2 (A1396)")},
        {QStringLiteral("iPad2,3"), QStringLiteral("iPad 2 (A1397)")},
        {QStringLiteral("iPad2,4"), QStringLiteral("iPad 2 (A1395+New Chip)")},
        {QStringLiteral("iPad2,5"), QStringLiteral("iPad Mini 1G (A1432)")},
        {QStringLiteral("iPad2,6"), QStringLiteral("iPad Mini 1G (A1454)")},
        {QStringLiteral("iPad2,7"), QStringLiteral("iPad Mini 1G (A1455)")},
        {QStringLiteral("iPad3,1"), QStringLiteral("iPad 3 (A1416)")},
        {QStringLiteral("iPad3,2"), QStringLiteral("iPad 3 (A1403)")},
        {QStringLiteral("iPad3,3"), QStringLiteral("iPad 3 (A1430)")},
        {QStringLiteral("iPad3,4"), QStringLiteral("iPad 4 (A1458)")},
        {QStringLiteral("iPad3,5"), QStringLiteral("iPad 4 (A1459)")},
        {QStringLiteral("iPad3,6"), QStringLiteral("iPad 4 (A1460)")},
        {QStringLiteral("iPad4,1"), QStringLiteral("iPad Air (A1474)")},
        {QStringLiteral("iPad4,2"), QStringLiteral("iPad Air (A1475)")},
        {QStringLiteral("iPad4,3"), QStringLiteral("iPad Air (A1476)")},
        {QStringLiteral("iPad4,4"), QStringLiteral("iPad Mini 2G (A1489)")},
        {QStringLiteral("iPad4,5"), QStringLiteral("iPad Mini 2G (A1490)")},
        {QStringLiteral("iPad4,6"), QStringLiteral("iPad Mini 2G (A1491)")},
        {QStringLiteral("i386"), QStringLiteral("iPhone Simulator")},
        {QStringLiteral("x86_64"), QStringLiteral("iPhone Simulator")},
    };
    // The second argument is the fallback: "iPhone3,2" gives "iPhone 4 (A1332)", while "aarch64"
    // has no entry and comes back as it is. A 64-bit PC reports "x86_64" and so gets "iPhone
    // Simulator".
    return names.value(identifier, identifier);
}

} // namespace kvr
