// Call-back links (tarvelion://safepay/..., cardpay/...), as the desktop or
// another start hands them in: read without a crash, and none completes a card
// payment that was never started.
#include "Fuzz.h"
#include "app/core/AppDelegate.h"
#include "platform/WalletPayment.h"

#include <QUrlQuery>

using namespace kvr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    for (const QUrl& url : {QUrl::fromEncoded(input, QUrl::StrictMode), QUrl(QString::fromUtf8(input))}) {
        const QVariantMap result = WalletPayment::resultFromUrl(url);
        FUZZ_CHECK(result.size() <= QUrlQuery(url).queryItems().size());
        FUZZ_CHECK(!CardPayment::handlePaymentResult(url));
        AppDelegate::shared()->openURL(url);
    }
    // Results the links queued are delivered, to no one.
    QCoreApplication::processEvents();
    FUZZ_CHECK(CardPayment::pendingCount() == 0);
    return 0;
}
