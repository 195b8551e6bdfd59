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

// Whether the desktop took a checkout page; always answered later, on the main thread.
using CheckoutOpened = std::function<void(bool opened)>;

// The wallet-payment service: an order string signed by the server is paid on
// its checkout page in the desktop's browser. Its results come back as links to
// the application's URL scheme; the result travels in the link's query
// (resultStatus, orderNo, ...). 9000 means paid.
//
// Each checkout opened here gets a fresh random value (128 bits, one use) in
// the call-back address handed to the page (`returnUrl`, like OAuth's state on
// its redirect address); the page hands it back unchanged. Only a call-back
// with the value of a pending checkout counts: order numbers and transaction
// numbers can be guessed, the value cannot.
class WalletPayment {
public:
    // Setting: the checkout page; empty means the server's pay/wallet.
    static constexpr const char* CheckoutUrlKey = "pay/walletCheckoutUrl";
    using Callback = std::function<void(const QVariantMap& resultDic)>;

    // Opens the checkout page for payInfo, whose result comes back to
    // `scheme`://safepay/. The checkout is pending from the call until its
    // result, or until `opened` says the page was not opened.
    static void payOrder(const QString& payInfo, const QString& scheme, CheckoutOpened opened);

    // A wallet result link: false (and logged) unless it carries the value and
    // order number of a pending checkout; else that checkout is no longer
    // pending and the callback gets the result later on the main thread.
    static bool processOrderWithPaymentResult(const QUrl& url, Callback callback);
    static void processAuthResult(const QUrl& url, Callback callback);

    static QVariantMap resultFromUrl(const QUrl& url);
    // Checkouts waiting for their result.
    static int pendingCount();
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
// `<scheme>://cardpay/?state=…&tn=…&result=success|fail|cancel`, with the
// checkout's random value as for the wallet. Each transaction started here
// gets at most one result, delivered to its delegate.
class CardPayment {
public:
    // Setting: the checkout page; empty means the server's pay/card.
    static constexpr const char* CheckoutUrlKey = "pay/cardCheckoutUrl";
    // Pending from the call until its result, or until `opened` says the page
    // was not opened. The delegate must be a QObject (its deletion drops the
    // transaction). The result comes back to `scheme`://cardpay/; mode is
    // passed to the page as is.
    static void startPay(const QString& tn, const QString& scheme, const QString& mode, QWidget* presenter,
                         CardPaymentDelegate* delegate, CheckoutOpened opened);

    // A result link; true when it was the result of a pending transaction
    // (its value and tn), which is then no longer pending. Anything else is
    // ignored (logged).
    static bool handlePaymentResult(const QUrl& url);

    // Transactions waiting for their result.
    static int pendingCount();
};

} // namespace kvr
