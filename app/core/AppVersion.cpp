/*
 * Compares dotted version texts in two ways and builds the link that installs a new build.
 * differsInMajorOrMinor works on text and reports a difference in either direction, while isNewer
 * works on the integers from numbers() and tells which side is ahead. Neither reads current()
 * itself; the caller passes both versions.
 */
#include "app/core/AppVersion.h"

#include <QStringList>

#include <algorithm>

#ifndef KVR_VERSION
#define KVR_VERSION "0.0.0"
#endif

namespace kvr {

QString AppVersion::current() {
    return QStringLiteral(KVR_VERSION);
}

bool AppVersion::differsInMajorOrMinor(const QString& serverVersion, const QString& clientVersion) {
    if (serverVersion == clientVersion)
        return false;
    const QStringList server = serverVersion.split(QLatin1Char('.'));
    const QStringList client = clientVersion.split(QLatin1Char('.'));
    // A part a version lacks is the empty text, so "2" and "2.0" differ.
    return server.value(0) != client.value(0) || server.value(1) != client.value(1);
}

std::optional<QList<int>> AppVersion::numbers(const QString& version) {
    const QStringList parts = version.trimmed().split(QLatin1Char('.'));
    QList<int> out;
    // Nine digits at most keep toInt within range (999999999 is below 2147483647). One bad part
    // rejects the whole version: "1.2b", "1..2" and the empty text all give nothing.
    for (const QString& part : parts) {
        // Digits only: toInt alone would take signs and blanks.
        if (part.isEmpty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            return std::nullopt;
        out.append(part.toInt());
    }
    return out;
}

bool AppVersion::isNewer(const QString& serverVersion, const QString& clientVersion) {
    const auto server = numbers(serverVersion);
    const auto client = numbers(clientVersion);
    if (!server || !client)
        return false;
    const qsizetype n = std::max(server->size(), client->size());
    // The first unequal part decides: "1.10" against "1.9" compares 10 with 9 and is newer, though
    // as text it would sort lower.
    for (qsizetype i = 0; i < n; ++i) {
        const int s = server->value(i), c = client->value(i);
        if (s != c)
            return s > c;
    }
    return false;
}

QUrl AppVersion::manifestLink(const QString& downloadUrl) {
    const QUrl target(downloadUrl.trimmed());
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    // The address becomes one query value of the outer link, so its own '?', '&' and '=' must be
    // encoded or they would split that link.
    const QByteArray encoded = QUrl::toPercentEncoding(downloadUrl.trimmed());
    return QUrl(QStringLiteral("itms-services://?action=download-manifest&url=") + QString::fromLatin1(encoded),
                QUrl::StrictMode);
}

} // namespace kvr
