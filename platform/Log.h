#pragma once
#include <QLoggingCategory>
#include <QString>
#include <QVariant>

namespace kvr {

Q_DECLARE_LOGGING_CATEGORY(lcService) // requests and answers
Q_DECLARE_LOGGING_CATEGORY(lcUi)      // screens as they load
Q_DECLARE_LOGGING_CATEGORY(lcApp)     // start-up, call-backs

// Values of these keys never reach a log line in the clear: the protocol's secrets
// (password, newPassword, oldPassword, pkCode, pin) with either case of the first letter,
// and any key with "pass", "pwd" or "token" in it, in any case. kvr-server uses it too.
bool isSecretKey(QStringView key);
// text as one log line may show it: control characters (line breaks too) and the
// backslash as \xHH, bidi controls and the line and paragraph separators as \uHHHH, so
// that outside text can neither forge a line, nor reorder or hide what a reader sees.
QString escapedForLog(QStringView text);
// JSON text (possibly cut short) for a log line: the values of secret keys masked at any
// depth, then escaped (escapedForLog). Pure and linear in the text.
QString maskSecrets(const QString& jsonText);
// Masks secret values in a decoded answer, at any depth.
QVariant maskSecrets(const QVariant& value);

} // namespace kvr
