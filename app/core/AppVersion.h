#pragma once
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace kvr {

// The client's version against the one the server announces, and the link
// that installs a new one. Shared by the start-up screen and the settings.
class AppVersion {
public:
    AppVersion() = delete;

    // This build's version (the short version text).
    static QString current();

    // The start-up rule: the first or the second dot-separated part differs,
    // compared as text (so "2" and "2.0" differ).
    static bool differsInMajorOrMinor(const QString& serverVersion, const QString& clientVersion);

    // Dot-separated decimal numbers ("1", "1.0.12"); nothing for any other text.
    static std::optional<QList<int>> numbers(const QString& version);
    // Whether the server's version is newer, part by part, a missing part
    // counting 0 ("1.0" equals "1.0.0"). False when either is not numeric.
    static bool isNewer(const QString& serverVersion, const QString& clientVersion);

    // The installation link for a download address, or an empty URL when the
    // address is no http(s) address with a host.
    static QUrl manifestLink(const QString& downloadUrl);
};

} // namespace kvr
