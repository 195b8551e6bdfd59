// The scanner's decision on a text: each kind has the shape it names, and
// only an http(s) address with a host leaves the client.
#include "Fuzz.h"
#include "rental/ScanCode.h"

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const ScanCode code = ScanCode::read(text);
    switch (code.kind) {
    case ScanCode::Car:
        FUZZ_CHECK(text.size() == 17);
        break;
    case ScanCode::Pile:
        FUZZ_CHECK(code.pileId.size() == 6);
        FUZZ_CHECK(code.stationId + QLatin1Char(',') + code.pileId == text);
        FUZZ_CHECK(!code.stationId.contains(QLatin1Char(',')) && !code.pileId.contains(QLatin1Char(',')));
        break;
    case ScanCode::Link:
        FUZZ_CHECK(code.url.isValid() && !code.url.host().isEmpty());
        FUZZ_CHECK(code.url.scheme() == QLatin1String("http") || code.url.scheme() == QLatin1String("https"));
        FUZZ_CHECK(text.contains(QLatin1String("http")));
        break;
    case ScanCode::BadLink:
        FUZZ_CHECK(text.contains(QLatin1String("http")));
        break;
    case ScanCode::Other:
        FUZZ_CHECK(text.size() != 17);
        break;
    }
    if (code.kind != ScanCode::Link)
        FUZZ_CHECK(code.url.isEmpty());
    return 0;
}
