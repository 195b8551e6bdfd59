// The single-instance hand-over: a connection's bytes give a raise request, a
// valid link of our scheme, "wait for more" or a refusal, reading at most the
// message limit.
#include "Fuzz.h"
#include "platform/SingleInstance.h"

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    for (const QString scheme : {QStringLiteral("tarvelion"), QStringLiteral("TarVelion")}) {
        const HandOver h = readHandOver(bytes, scheme);
        // What lies past the limit never changes the reading.
        const HandOver head = readHandOver(
            QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), SingleInstance::MaxMessageBytes)), scheme);
        FUZZ_CHECK(h.kind == head.kind && h.link == head.link);
        if (h.kind == HandOver::Kind::Incomplete)
            FUZZ_CHECK(bytes.size() < SingleInstance::MaxMessageBytes && !bytes.contains('\n'));
        if (h.kind != HandOver::Kind::Link) {
            FUZZ_CHECK(h.link.isEmpty());
            continue;
        }
        FUZZ_CHECK(h.link.isValid());
        FUZZ_CHECK(h.link.scheme().toLower() == QLatin1String("tarvelion"));
        FUZZ_CHECK(h.link.toEncoded().size() <= 3 * (SingleInstance::MaxLinkBytes + 1));
    }
    return 0;
}
