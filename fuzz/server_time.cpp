// Server times: a text taken formats back to itself, and any time of the
// pattern's range formats to a text that reads back to the same time.
#include "Fuzz.h"
#include "platform/ServerTime.h"

#include <QTimeZone>

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    if (const auto t = ServerTime::parse(text)) {
        FUZZ_CHECK(t->isValid());
        FUZZ_CHECK(ServerTime::format(*t) == text);
    }

    if (size >= 8) {
        const int year = 1 + (data[0] | data[1] << 8) % 9999;
        const QDate date(year, 1 + data[2] % 12, 1 + data[3] % 31);
        const QTime time(data[4] % 24, data[5] % 60, data[6] % 60);
        if (date.isValid()) {
            const QDateTime t(date, time, QTimeZone::utc());
            const auto back = ServerTime::parse(ServerTime::format(t));
            FUZZ_CHECK(back && *back == t);
        }
    }
    return 0;
}
