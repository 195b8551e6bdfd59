// Versions from the server: comparisons are consistent whatever the texts,
// numbers read back from their own text, and an installer link is only ever
// made of an http(s) address.
#include "Fuzz.h"
#include "app/core/AppVersion.h"

#include <QStringList>

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> p = fuzz::parts(data, size, 2);
    const QString a = QString::fromUtf8(p[0]), b = QString::fromUtf8(p[1]);

    FUZZ_CHECK(!(AppVersion::isNewer(a, b) && AppVersion::isNewer(b, a)));
    FUZZ_CHECK(!AppVersion::isNewer(a, a));
    FUZZ_CHECK(!AppVersion::differsInMajorOrMinor(a, a));
    FUZZ_CHECK(AppVersion::differsInMajorOrMinor(a, b) == AppVersion::differsInMajorOrMinor(b, a));

    if (const auto numbers = AppVersion::numbers(a)) {
        QStringList texts;
        for (int n : *numbers) {
            FUZZ_CHECK(n >= 0);
            texts.append(QString::number(n));
        }
        FUZZ_CHECK(AppVersion::numbers(texts.join(QLatin1Char('.'))) == numbers);
    }

    const QUrl link = AppVersion::manifestLink(a);
    if (!link.isEmpty()) {
        FUZZ_CHECK(link.isValid());
        FUZZ_CHECK(link.scheme() == QLatin1String("itms-services"));
    }
    return 0;
}
