// The log mask: a secret's value never survives into a line, in JSON text or
// in a decoded answer, and masking twice changes nothing more.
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
    FUZZ_CHECK(masked.size() <= 2 * text.size() + 16);
    FUZZ_CHECK(maskSecrets(masked) == masked);

    // The input as the value of each secret key in a request's JSON.
    for (const char* key : {"password", "newPassword", "oldPassword", "pkCode", "pin"}) {
        const QString name = QString::fromLatin1(key);
        const QJsonObject request{{QStringLiteral("cmd"), QStringLiteral("10001")}, {name, text}};
        const QJsonObject shown{{QStringLiteral("cmd"), QStringLiteral("10001")}, {name, QStringLiteral("******")}};
        for (auto format : {QJsonDocument::Compact, QJsonDocument::Indented}) {
            const QString json = QString::fromUtf8(QJsonDocument(request).toJson(format));
            FUZZ_CHECK(maskSecrets(json) == QString::fromUtf8(QJsonDocument(shown).toJson(format)));
        }
    }

    const QJsonDocument doc = QJsonDocument::fromJson(input);
    if (!doc.isNull())
        FUZZ_CHECK(!holdsSecret(maskSecrets(doc.toVariant())));
    return 0;
}
