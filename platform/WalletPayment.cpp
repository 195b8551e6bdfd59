/*
 * Opens checkout pages and matches the links that come back from them to the checkouts that were
 * started. Wallet and card payments take the same path: a fresh state value is filed in a static
 * table, the page's address is built with that value inside its return address, and the page is
 * opened. A result link counts only while its state is in the table and its order or transaction
 * number agrees. The entry leaves the table before the result is passed on, so a repeated link
 * finds nothing. The tables have no lock, so calls must stay on one thread.
 */
#include "platform/WalletPayment.h"

#include "platform/Log.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <algorithm>

#include "platform/Application.h"

namespace kvr {

namespace {
void callBackLater(const QVariantMap& result, WalletPayment::Callback callback) {
    // An empty std::function would throw once the event loop called it.
    if (!callback)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [result, callback] { callback(result); }, Qt::QueuedConnection);
}

// A query item's key or value with everything but the unreserved characters
// encoded: pages read '+' as a blank and may split a value at '='.
QString queryValue(const QString& v) {
    // The encoded form is plain ASCII, so fromLatin1 loses nothing: "a+b=1" becomes "a%2Bb%3D1".
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

const QString kState = QStringLiteral("state");

// A checkout's one-use value: 128 bits from the system's generator, as hex.
QString freshState() {
    // Four words of 32 bits make 16 bytes, hence 32 hex digits, which need no encoding in a query.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

QString returnAddress(const QString& scheme, const char* host, const QString& state) {
    return QStringLiteral("%1://%2/?%3=%4").arg(scheme, QLatin1String(host), kState, state);
}

// A link without the item gives an empty string, which matches no entry because the keys come from
// freshState().
QString stateOf(const QUrl& url) {
    return QUrlQuery(url).queryItemValue(kState, QUrl::FullyDecoded);
}

// Queued even when the failure is known at once, so the caller's handler does not run inside the
// caller's own call.
void answerLater(const CheckoutOpened& opened, bool ok) {
    if (opened)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [opened, ok] { opened(ok); }, Qt::QueuedConnection);
}

// Opens a checkout page; a page not opened ends its checkout, so no result counts for it.
template <typename Pending>
void open(const QUrl& url, QHash<QString, Pending>& pending, const QString& state, CheckoutOpened opened) {
    if (url.isEmpty()) {
        pending.remove(state);
        answerLater(opened, false);
        return;
    }
    // The table is captured by reference, so it must outlive the answer; the static tables below
    // do, a local one would not. The entry goes before opened() runs, so a pending count read
    // there is already right.
    Application::shared()->openURL(url, [&pending, state, opened](bool taken) {
        if (!taken)
            pending.remove(state);
        if (opened)
            opened(taken);
    });
}

QHash<QString, QString>& pendingWallets() { // state -> orderNo
    static QHash<QString, QString> pending;
    return pending;
}

struct PendingCard {
    QString tn;
    // CardPaymentDelegate is no QObject, so its raw pointer cannot show that the object was
    // deleted. This is the same object seen as a QObject and turns null on deletion; test it
    // before using delegate.
    QPointer<QObject> owner;
    CardPaymentDelegate* delegate = nullptr;
};

QHash<QString, PendingCard>& pendingCards() { // state -> transaction
    static QHash<QString, PendingCard> pending;
    return pending;
}
} // namespace

QUrl checkoutUrl(const char* key, const QString& fallbackPath, const QList<QPair<QString, QString>>& query) {
    QString address = Settings::value(QString::fromLatin1(key));
    // The two parts are joined as they are, so the base address has to bring the slash between
    // them.
    if (address.isEmpty())
        address = Settings::baseUrl() + fallbackPath;
    QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // isValid() alone is not enough: "pay/wallet" parses as a valid relative URL with neither
    // scheme nor host.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        qCWarning(lcApp) << "checkout page: not an http(s) address:" << key;
        return QUrl();
    }
    // Starts from the address's own query, so parameters already configured there are kept.
    QUrlQuery q(url);
    for (const auto& [k, v] : query)
        q.addQueryItem(queryValue(k), queryValue(v));
    url.setQuery(q);
    return url;
}

void WalletPayment::payOrder(const QString& payInfo, const QString& scheme, CheckoutOpened opened) {
    const QString orderNo = QUrlQuery(payInfo).queryItemValue(QStringLiteral("orderNo"), QUrl::FullyDecoded);
    // Without an order number no result could be matched later, so nothing is filed or opened.
    if (orderNo.isEmpty()) {
        answerLater(opened, false);
        return;
    }
    const QString state = freshState();
    // Filed before the page opens, so that open() has an entry to remove on failure and a quick
    // result finds its checkout.
    pendingWallets().insert(state, orderNo);
    open(checkoutUrl(WalletPayment::CheckoutUrlKey, QStringLiteral("pay/wallet"),
                     {{QStringLiteral("payInfo"), payInfo},
                      {QStringLiteral("returnUrl"), returnAddress(scheme, "safepay", state)}}),
         pendingWallets(), state, std::move(opened));
}

int WalletPayment::pendingCount() {
    return int(pendingWallets().size());
}

QVariantMap WalletPayment::resultFromUrl(const QUrl& url) {
    QVariantMap out;
    const QUrlQuery query(url);
    // A key that occurs twice keeps its last value, because insert() replaces.
    for (const auto& [k, v] : query.queryItems(QUrl::FullyDecoded))
        out.insert(k, v);
    return out;
}

bool WalletPayment::processOrderWithPaymentResult(const QUrl& url, Callback callback) {
    const QVariantMap result = resultFromUrl(url);
    const auto it = pendingWallets().constFind(stateOf(url));
    // The end test must come before *it. A link with a pending state but another order number is
    // refused and leaves that checkout pending.
    if (it == pendingWallets().constEnd() || *it != result.value(QStringLiteral("orderNo")).toString()) {
        qCWarning(lcApp) << "wallet result ignored: not the value and order of a pending checkout";
        return false;
    }
    pendingWallets().erase(it);
    callBackLater(result, std::move(callback));
    return true;
}

void WalletPayment::processAuthResult(const QUrl& url, Callback callback) {
    callBackLater(resultFromUrl(url), std::move(callback));
}

void CardPayment::startPay(const QString& tn, const QString& scheme, const QString& mode, QWidget* presenter,
                           CardPaymentDelegate* delegate, CheckoutOpened opened) {
    Q_UNUSED(presenter) // the page shows in the browser, over nothing of ours
    auto* owner = dynamic_cast<QObject*>(delegate);
    // A transaction whose delegate is gone has no one to tell.
    pendingCards().removeIf([](const auto& it) { return !it.value().owner; });
    // A number still waiting for a live delegate is not started twice.
    const auto& pending = pendingCards();
    const bool waiting =
        std::any_of(pending.cbegin(), pending.cend(), [&tn](const PendingCard& c) { return c.tn == tn; });
    // A null delegate, or one that is not a QObject, also ends here, since the cast gives null.
    if (tn.isEmpty() || !owner || waiting) {
        answerLater(opened, false);
        return;
    }
    const QString state = freshState();
    pendingCards().insert(state, PendingCard{tn, owner, delegate});
    open(checkoutUrl(CardPayment::CheckoutUrlKey, QStringLiteral("pay/card"),
                     {{QStringLiteral("tn"), tn},
                      {QStringLiteral("mode"), mode},
                      {QStringLiteral("returnUrl"), returnAddress(scheme, "cardpay", state)}}),
         pendingCards(), state, std::move(opened));
}

bool CardPayment::handlePaymentResult(const QUrl& url) {
    const QUrlQuery query(url);
    const QString tn = query.queryItemValue(QStringLiteral("tn"), QUrl::FullyDecoded);
    const QString result = query.queryItemValue(QStringLiteral("result"), QUrl::FullyDecoded);
    const auto it = pendingCards().constFind(stateOf(url));
    if (result.isEmpty() || it == pendingCards().constEnd() || it->tn != tn) {
        qCWarning(lcApp) << "card result ignored: not the value and tn of a pending transaction";
        return false;
    }
    // Copied because erase() invalidates the iterator, and erased first because the delegate may
    // start another payment from its callback and change the table.
    const PendingCard pendingCard = *it;
    pendingCards().erase(it);
    // The delegate was deleted while the page was open: the entry is used up, but no one was told,
    // hence false.
    if (!pendingCard.owner)
        return false;
    // Called directly, unlike the wallet's queued callback, so the delegate runs before this
    // method returns.
    pendingCard.delegate->cardPaymentResult(tn, result);
    return true;
}

int CardPayment::pendingCount() {
    return int(pendingCards().size());
}

} // namespace kvr
