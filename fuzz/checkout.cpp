// Checkout addresses: from a configured address and the order's values, the
// page's address is an http(s) address with a host or nothing, and every
// value reads back unchanged from it, as the page and the call-back read them.
#include "Fuzz.h"
#include "platform/Settings.h"
#include "platform/WalletPayment.h"

#include <optional>

using namespace kvr;

namespace {
// The last value of `key` as a checkout page reads a query: '&' between
// items, the first '=' in each, '+' a blank, then percent-decoded.
std::optional<QString> pageReads(const QUrl& url, const QString& key) {
    std::optional<QString> value;
    for (const QByteArray& item : url.query(QUrl::FullyEncoded).toLatin1().split('&')) {
        const qsizetype eq = item.indexOf('=');
        const auto decoded = [](QByteArray b) { return QUrl::fromPercentEncoding(b.replace('+', ' ')); };
        if (decoded(item.left(eq < 0 ? item.size() : eq)) == key)
            value = eq < 0 ? QString() : decoded(item.mid(eq + 1));
    }
    return value;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> p = fuzz::parts(data, size, 3);
    const QString address = QString::fromUtf8(p[0]);
    const QString key = QString::fromUtf8(p[1]), value = QString::fromUtf8(p[2]);
    Settings::setOverride(QString::fromLatin1(WalletPayment::CheckoutUrlKey), address);

    const QUrl url = checkoutUrl(WalletPayment::CheckoutUrlKey, QStringLiteral("pay/wallet"),
                                 {{QStringLiteral("payInfo"), value}, {key, value}});
    if (url.isEmpty())
        return 0;
    FUZZ_CHECK(url.isValid());
    FUZZ_CHECK(url.scheme().toLower() == QLatin1String("http") || url.scheme().toLower() == QLatin1String("https"));
    FUZZ_CHECK(!url.host().isEmpty());

    const QUrl sent = QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode);
    FUZZ_CHECK(sent.isValid() && sent.host() == url.host());
    FUZZ_CHECK(pageReads(sent, key) == value);
    // The call-back's reader, on the same query.
    if (!key.isEmpty())
        FUZZ_CHECK(WalletPayment::resultFromUrl(sent).value(key).toString() == value);
    return 0;
}
