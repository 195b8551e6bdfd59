#include "platform/WalletPayment.h"

#include "platform/Log.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrlQuery>

#include "platform/Application.h"

namespace kvr {

namespace {
void callBackLater(const QVariantMap& result, WalletPayment::Callback callback) {
    if (!callback)
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [result, callback] { callback(result); }, Qt::QueuedConnection);
}

// A query item's key or value with everything but the unreserved characters
// encoded: pages read '+' as a blank and may split a value at '='.
QString queryValue(const QString& v) {
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

bool open(const QUrl& url) {
    if (url.isEmpty())
        return false;
    return Application::shared()->openURL(url);
}

struct PendingCard {
    QPointer<QObject> owner;
    CardPaymentDelegate* delegate = nullptr;
};

QHash<QString, PendingCard>& pendingCards() {
    static QHash<QString, PendingCard> pending;
    return pending;
}
} // namespace

QUrl checkoutUrl(const char* key, const QString& fallbackPath, const QList<QPair<QString, QString>>& query) {
    QString address = Settings::value(QString::fromLatin1(key));
    if (address.isEmpty())
        address = Settings::baseUrl() + fallbackPath;
    QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        qCWarning(lcApp) << "checkout page: not an http(s) address:" << key;
        return QUrl();
    }
    QUrlQuery q(url);
    for (const auto& [k, v] : query)
        q.addQueryItem(queryValue(k), queryValue(v));
    url.setQuery(q);
    return url;
}

bool WalletPayment::payOrder(const QString& payInfo, const QString& scheme, Callback completion) {
    Q_UNUSED(completion)
    if (payInfo.isEmpty())
        return false;
    return open(checkoutUrl(WalletPayment::CheckoutUrlKey, QStringLiteral("pay/wallet"),
                            {{QStringLiteral("payInfo"), payInfo}, {QStringLiteral("scheme"), scheme}}));
}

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

bool CardPayment::startPay(const QString& tn, const QString& mode, QWidget* presenter, CardPaymentDelegate* delegate) {
    Q_UNUSED(presenter)   // the page shows in the browser, over nothing of ours
    auto* owner = dynamic_cast<QObject*>(delegate);
    // A number still waiting for a live delegate is not started twice.
    if (tn.isEmpty() || !owner || pendingCards().value(tn).owner)
        return false;
    if (!open(checkoutUrl(CardPayment::CheckoutUrlKey, QStringLiteral("pay/card"),
                          {{QStringLiteral("tn"), tn}, {QStringLiteral("mode"), mode}})))
        return false;
    pendingCards().insert(tn, PendingCard{owner, delegate});
    return true;
}

bool CardPayment::handlePaymentResult(const QUrl& url) {
    const QUrlQuery query(url);
    const QString tn = query.queryItemValue(QStringLiteral("tn"), QUrl::FullyDecoded);
    const QString result = query.queryItemValue(QStringLiteral("result"), QUrl::FullyDecoded);
    const auto it = pendingCards().constFind(tn);
    if (tn.isEmpty() || result.isEmpty() || it == pendingCards().constEnd()) {
        qCInfo(lcApp) << "card result ignored: no pending transaction" << url.scheme() << url.host();
        return false;
    }
    const PendingCard pending = *it;
    pendingCards().erase(it);
    if (!pending.owner)
        return false;
    pending.delegate->cardPaymentResult(tn, result);
    return true;
}

int CardPayment::pendingCount() {
    return int(pendingCards().size());
}

} // namespace kvr
