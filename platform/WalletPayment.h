#pragma once
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace kvr {

// The address of a checkout page: the configured one (`key`), else `fallbackPath`
// under the server's base address, with `query` encoded. Empty when the address
// is not an http or https address with a host.
QUrl checkoutUrl(const char* key, const QString& fallbackPath, const QList<QPair<QString, QString>>& query);

// The wallet-payment service: an order string signed by the server is paid on
// its checkout page in the desktop's browser. Its results come back as links to
// the application's URL scheme; the result travels in the link's query
// (resultStatus, orderNo, ...). 9000 means paid.
class WalletPayment {
public:
    // Setting: the checkout page; empty means the server's pay/wallet.
    static constexpr const char* CheckoutUrlKey = "pay/walletCheckoutUrl";
    using Callback = std::function<void(const QVariantMap& resultDic)>;

    // Opens the checkout page for payInfo; the page hands its result to
    // `scheme`://safepay/. False when the page could not be opened: then no
    // result will come. The completion is for results the page cannot hand
    // back through the scheme; the browser page always can, so it is kept only
    // for callers that pass one.
    static bool payOrder(const QString& payInfo, const QString& scheme, Callback completion);

    // Both call back later on the main thread with the result read from the link.
    static void processOrderWithPaymentResult(const QUrl& url, Callback callback);
    static void processAuthResult(const QUrl& url, Callback callback);

    static QVariantMap resultFromUrl(const QUrl& url);
};

// Who hears a bank-card payment's result.
class CardPaymentDelegate {
public:
    virtual ~CardPaymentDelegate() = default;
    // result: "success", "fail" or "cancel".
    virtual void cardPaymentResult(const QString& tn, const QString& result) = 0;
};

// The bank-card payment: a transaction number issued by the server is paid on
// its checkout page in the desktop's browser, which hands the result back as
// `<scheme>://cardpay/?tn=…&result=success|fail|cancel`. Each transaction
// number started here gets at most one result, delivered to its delegate.
class CardPayment {
public:
    // Setting: the checkout page; empty means the server's pay/card.
    static constexpr const char* CheckoutUrlKey = "pay/cardCheckoutUrl";
    // False when the page could not be opened; the transaction is then not
    // pending. The delegate must be a QObject (its deletion drops the
    // transaction). mode is passed to the page as is.
    static bool startPay(const QString& tn, const QString& mode, QWidget* presenter, CardPaymentDelegate* delegate);

    // A result link; true when it was the result of a pending transaction,
    // which is then no longer pending. Anything else is ignored (logged).
    static bool handlePaymentResult(const QUrl& url);

    // Transactions waiting for their result.
    static int pendingCount();
};

} // namespace kvr
