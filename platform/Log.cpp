#include "platform/Log.h"

#include <QRegularExpression>

namespace kvr {

Q_LOGGING_CATEGORY(lcService, "kvr.service", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "kvr.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "kvr.app", QtInfoMsg)

namespace {
const QString kMask = QStringLiteral("******");
}

bool isSecretKey(QStringView key) {
    static const QStringView keys[] = {u"password", u"newPassword", u"oldPassword", u"pkCode", u"pin"};
    for (QStringView k : keys)
        if (k == key)
            return true;
    return false;
}

QString maskSecrets(const QString& jsonText) {
    // A string value (with escapes; cut short where the text is an excerpt)
    // or a bare scalar after a secret key.
    static const QRegularExpression re(QStringLiteral(
        R"re("(password|newPassword|oldPassword|pkCode|pin)"(\s*:\s*)("(?:[^"\\]|\\.)*(?:"|\\?$)|[^,}\]\s]+))re"));
    QString out = jsonText;
    out.replace(re, QStringLiteral("\"\\1\"\\2\"") + kMask + QStringLiteral("\""));
    return out;
}

QVariant maskSecrets(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap m = value.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            it.value() = isSecretKey(it.key()) ? QVariant(kMask) : maskSecrets(it.value());
        return m;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList l = value.toList();
        for (QVariant& v : l)
            v = maskSecrets(v);
        return l;
    }
    return value;
}

} // namespace kvr
