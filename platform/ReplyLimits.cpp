/*
 * Puts a time limit and a size limit on one network reply. Both go through one closure that
 * records a reason and aborts, and the caller looks at the returned string to tell a refusal from
 * other failures. The timer and the connections hang on the reply, so they end with it.
 */
#include "platform/ReplyLimits.h"

#include <QNetworkReply>
#include <QTimer>
#include <chrono>

#include "platform/Settings.h"

namespace kvr {

std::shared_ptr<const QString> limitReply(QNetworkReply* reply) {
    auto refused = std::make_shared<QString>();
    const qint64 cap = Settings::value(QString::fromLatin1(Settings::MaxAnswerBytes)).toLongLong();
    const double seconds = Settings::value(QString::fromLatin1(Settings::TimeoutSeconds)).toDouble();
    auto refuse = [reply, refused](const QString& why) {
        // Only the first reason is kept. It is stored before abort(), which emits finished() at
        // once, so a handler already finds the text there.
        if (refused->isEmpty()) {
            *refused = why;
            reply->abort();
        }
    };
    // Zero, or a value that is not a number, sets no time limit.
    if (seconds > 0) {
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply,
                         [refuse, seconds] { refuse(QStringLiteral("no complete answer within %1 s").arg(seconds)); });
        timer->start(std::chrono::milliseconds(qint64(seconds * 1000)));
    }
    if (cap > 0) {
        reply->setReadBufferSize(cap + 1);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse, cap] {
            if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > cap)
                refuse(QStringLiteral("answer announced larger than %1 bytes").arg(cap));
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [refuse, cap](qint64 received, qint64) {
            if (received > cap)
                refuse(QStringLiteral("answer larger than %1 bytes").arg(cap));
        });
    }
    return refused;
}

} // namespace kvr
