#pragma once
#include <QLoggingCategory>
#include <QString>
#include <QVariant>

namespace kvr {

Q_DECLARE_LOGGING_CATEGORY(lcService)   // requests and answers
Q_DECLARE_LOGGING_CATEGORY(lcUi)        // screens as they load
Q_DECLARE_LOGGING_CATEGORY(lcApp)       // start-up, call-backs

// Values of these keys never reach a log line in the clear.
bool isSecretKey(QStringView key);
// Masks secret values in JSON text, at any depth.
QString maskSecrets(const QString& jsonText);
// Masks secret values in a decoded answer, at any depth.
QVariant maskSecrets(const QVariant& value);

} // namespace kvr
