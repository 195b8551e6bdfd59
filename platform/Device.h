#pragma once

#include <QString>

namespace kvr {

// What the server and the screens learn about the machine the client runs on.
class Device {
public:
    // Stable per machine, but never reveals the machine id it is derived from:
    // a 36-character upper-case UUID with hyphens and no braces.
    static QString deviceCode();

    // Hardware identifier such as "x86_64"; the override (when non-empty) wins,
    // so that a tester can try the layouts meant for a given phone.
    static QString machineIdentifier();
    static void setMachineIdentifierOverride(const QString& identifier);

    // Human-readable model name for machineIdentifier(); unknown identifiers
    // are returned unchanged.
    static QString platformName();
};

} // namespace kvr
