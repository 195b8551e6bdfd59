#pragma once
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <functional>

namespace kvr {

// The wallet-payment service. Its results come back as links to the
// application's URL scheme; the result travels in the link's query
// (resultStatus, memo, result, ...). 9000 means paid.
class WalletPayment {
public:
    using Callback = std::function<void(const QVariantMap& resultDic)>;

    // Both call back later on the main thread with the result read from the link.
    static void processOrderWithPaymentResult(const QUrl& url, Callback callback);
    static void processAuthResult(const QUrl& url, Callback callback);

    static QVariantMap resultFromUrl(const QUrl& url);
};

} // namespace kvr
