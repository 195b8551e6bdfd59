#include "platform/WalletPayment.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace kvr {

namespace {
void callBackLater(const QVariantMap& result, WalletPayment::Callback callback) {
    if (!callback)
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [result, callback] { callback(result); }, Qt::QueuedConnection);
}
} // namespace

QVariantMap WalletPayment::resultFromUrl(const QUrl& url) {
    QVariantMap out;
    const QUrlQuery query(url);
    for (const auto& [k, v] : query.queryItems(QUrl::FullyDecoded))
        out.insert(k, v);
    return out;
}

void WalletPayment::processOrderWithPaymentResult(const QUrl& url, Callback callback) {
    callBackLater(resultFromUrl(url), std::move(callback));
}

void WalletPayment::processAuthResult(const QUrl& url, Callback callback) {
    callBackLater(resultFromUrl(url), std::move(callback));
}

} // namespace kvr
