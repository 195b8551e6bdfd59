// The log mask: a secret's value never survives into a line, in JSON text or
// in a decoded answer, and what comes out is one line a reader sees as it is:
// no control, bidi or line-separator character left.
#include "Fuzz.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace kvr;

namespace {
bool holdsSecret(const QVariant& v) {
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            if ((isSecretKey(it.key()) && it.value() != QStringLiteral("******")) || holdsSecret(it.value()))
                return true;
    }
    if (v.typeId() == QMetaType::QVariantList)
        for (const QVariant& e : v.toList())
            if (holdsSecret(e))
                return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const QString text = QString::fromUtf8(input);

    const QString masked = maskSecrets(text);
    // "\uHHHH" is the longest a character becomes.
    FUZZ_CHECK(masked.size() <= 6 * text.size() + 16);
    for (const QChar c : masked) {
        const char16_t u = c.unicode();
        FUZZ_CHECK(u >= 0x20 && u != 0x7f && !(u >= 0x80 && u < 0xa0));
        FUZZ_CHECK(!(u >= 0x202a && u <= 0x202e) && !(u >= 0x2066 && u <= 0x2069) && u != 0x200e && u != 0x200f
                   && u != 0x061c && u != 0x2028 && u != 0x2029);
    }

    // The input as the value of each secret key in a request's JSON.
    for (const char* key : {"password", "newPassword", "oldPassword", "pkCode", "pin"}) {
        const QString name = QString::fromLatin1(key);
        const QJsonObject request{{QStringLiteral("cmd"), QStringLiteral("10001")}, {name, text}};
        const QJsonObject shown{{QStringLiteral("cmd"), QStringLiteral("10001")}, {name, QStringLiteral("******")}};
        for (auto format : {QJsonDocument::Compact, QJsonDocument::Indented}) {
            const QString json = QString::fromUtf8(QJsonDocument(request).toJson(format));
            FUZZ_CHECK(maskSecrets(json) == escapedForLog(QString::fromUtf8(QJsonDocument(shown).toJson(format))));
        }
    }

    const QJsonDocument doc = QJsonDocument::fromJson(input);
    if (!doc.isNull())
        FUZZ_CHECK(!holdsSecret(maskSecrets(doc.toVariant())));
    return 0;
}
