// The single-instance hand-over: a connection's bytes, framed as the running
// client frames them (one line within the limit), give a valid link of our
// scheme or nothing.
#include "Fuzz.h"
#include "platform/SingleInstance.h"

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    const qsizetype newline = bytes.left(SingleInstance::MaxLinkBytes + 1).indexOf('\n');
    if (newline < 0)
        return 0;
    const QByteArray line = bytes.left(newline + 1);
    for (const QString scheme : {QStringLiteral("tarvelion"), QStringLiteral("TarVelion")}) {
        const QUrl link = SingleInstance::linkFromLine(line, scheme);
        if (link.isEmpty())
            continue;
        FUZZ_CHECK(link.isValid());
        FUZZ_CHECK(link.scheme().toLower() == QLatin1String("tarvelion"));
        FUZZ_CHECK(link.toEncoded().size() <= 3 * (SingleInstance::MaxLinkBytes + 1));
        FUZZ_CHECK(QUrl::fromEncoded(link.toEncoded(), QUrl::StrictMode) == link);
    }
    return 0;
}
