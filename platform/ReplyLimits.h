#pragma once
#include <QString>
#include <memory>

class QNetworkReply;

namespace kvr {

// Holds a reply to the client's bounds on answers from outside: the whole
// transfer within `server/timeoutSeconds`, the body within
// `server/maxAnswerBytes` (a larger announced length refused at the head, a
// longer body while it arrives, never buffered past one byte over). A reply
// past either is aborted; the text then says why, and stays empty while the
// reply keeps within its bounds.
std::shared_ptr<const QString> limitReply(QNetworkReply* reply);

} // namespace kvr
