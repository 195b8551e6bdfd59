// A top-up amount as typed: what is taken is digits with at most two
// decimals, above zero and within nine digits of yuan, and reads back alike.
#include "Fuzz.h"
#include "app/core/Money.h"

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const std::optional<qint64> cents = Money::parseAmount(text);
    if (!cents)
        return 0;
    FUZZ_CHECK(*cents > 0 && *cents <= 99999999999LL);
    for (const QChar c : text)
        FUZZ_CHECK((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'));
    FUZZ_CHECK(Money::parseAmount(Money::text(*cents)) == cents);
    return 0;
}
