/*
 * Converts between the server's fixed-width time text and QDateTime values labelled UTC. Parsing
 * checks the text position by position before Qt reads it, and the local clock is relabelled
 * rather than converted, so both kinds of value can be subtracted field for field.
 */
#include "platform/ServerTime.h"

#include <QTimeZone>

namespace kvr::ServerTime {

namespace {
const QString kPattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Accepts ASCII digits alone. The caller must ensure that from + count fits in s; parse() does so
// by testing for 19 characters first.
bool digitsAt(const QString& s, int from, int count) {
    for (int i = from; i < from + count; ++i) {
        if (s.at(i) < QLatin1Char('0') || s.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}
} // namespace

std::optional<QDateTime> parse(const QString& text) {
    // QDateTime::fromString is lenient about some separators and widths; check the shape first.
    if (text.size() != 19 || !digitsAt(text, 0, 4) || text.at(4) != QLatin1Char('-') || !digitsAt(text, 5, 2)
        || text.at(7) != QLatin1Char('-') || !digitsAt(text, 8, 2) || text.at(10) != QLatin1Char(' ')
        || !digitsAt(text, 11, 2) || text.at(13) != QLatin1Char(':') || !digitsAt(text, 14, 2)
        || text.at(16) != QLatin1Char(':') || !digitsAt(text, 17, 2)) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

QString format(const QDateTime& t) {
    return t.toString(kPattern);
}

QDateTime localWallClock(const QDateTime& t) {
    const QDateTime local = t.toLocalTime();
    // Rebuilding the time drops the milliseconds: 14:05:09.730 local becomes 14:05:09 labelled
    // UTC, on the same whole-second grid as parsed texts.
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()),
                     QTimeZone::utc());
}

} // namespace kvr::ServerTime
