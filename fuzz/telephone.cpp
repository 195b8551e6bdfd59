// Telephone links from server texts: a link is made only of a number, stays
// a tel: link with that number as its whole path, and reads back alike.
#include "Fuzz.h"
#include "platform/TelephoneLink.h"

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString number = QString::fromUtf8(fuzz::bytes(data, size));
    const QUrl link = TelephoneLink::url(number);
    if (link.isEmpty())
        return 0;
    FUZZ_CHECK(link.isValid());
    FUZZ_CHECK(link.scheme() == QLatin1String("tel"));
    FUZZ_CHECK(link.path(QUrl::FullyDecoded) == number);
    FUZZ_CHECK(!link.hasQuery() && !link.hasFragment() && link.host().isEmpty());
    const QUrl back = QUrl::fromEncoded(link.toEncoded(), QUrl::StrictMode);
    FUZZ_CHECK(back == link);
    return 0;
}
