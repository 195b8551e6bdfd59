// Money from the server: the reader of a server's amount text gives cents
// within the bound or nothing, never a non-finite value, and cents written as
// text read back alike.
#include "Fuzz.h"
#include "app/core/Money.h"

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));

    const QString shown = Money::yuanText(text, QStringLiteral("--"));
    FUZZ_CHECK(shown == QLatin1String("--") || shown.endsWith(QStringLiteral(" 元")));
    FUZZ_CHECK(shown.size() <= 24);

    const std::optional<qint64> cents = Money::fromServer(text);
    if (!cents)
        return 0;
    FUZZ_CHECK(*cents >= -Money::MaxYuan * 100 && *cents <= Money::MaxYuan * 100);
    const QString written = Money::text(*cents);
    FUZZ_CHECK(written.size() <= 24);
    FUZZ_CHECK(Money::fromServer(written) == cents);
    return 0;
}
