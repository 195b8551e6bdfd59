// Money from the server: the readers of a server's amount text never give a
// non-finite or unbounded value, and cents written as text read back alike.
#include "Fuzz.h"
#include "app/core/Money.h"
#include "rental/Money.h"

#include <cmath>

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));

    const double yuan = decimalValue(text);
    FUZZ_CHECK(std::isfinite(yuan));
    const QString shown = yuanText(text);
    FUZZ_CHECK(shown.endsWith(QStringLiteral(" 元")));
    FUZZ_CHECK(shown.size() < 400);

    const qint64 cents = Money::fromServer(text);
    const QString written = Money::text(cents);
    FUZZ_CHECK(written.size() <= 24);
    // Within what a double holds to the cent, written cents read back alike.
    if (cents > -100000000000000LL && cents < 100000000000000LL)
        FUZZ_CHECK(Money::fromServer(written) == cents);
    return 0;
}
