#pragma once
#include "app/core/DataService.h"
#include "app/core/KVRBaseViewController.h"
#include "app/core/KVRUserModel.h"
#include "platform/WalletPayment.h"

#include <QHash>
#include <memory>
#include <optional>

class QLabel;

namespace kvr {
class AttributedLabel;
}

namespace kvr {

class Button;
class TextField;

// The member's balance and its top-up through the wallet or the bank-card
// checkout. Each order (number, amount) stays pending until its result
// arrives; only a pending order's first result counts, and a paid one adds
// that order's own amount, after which the server's balance is read again.
class KVRAccountViewController : public KVRMyBaseViewController, public CardPaymentDelegate {
    Q_OBJECT
public:
    explicit KVRAccountViewController(QWidget* parent = nullptr);

    void setUserInfo(const std::shared_ptr<KVRUserModel>& info) { m_userInfo = info; }
    const std::shared_ptr<KVRUserModel>& userInfo() const { return m_userInfo; }

    // Balance and deposit in cents, as shown.
    qint64 totalMoney() const { return m_totalMoney; }
    qint64 despoit() const { return m_despoit; }
    // Orders waiting for their result.
    int pendingOrders() const { return int(m_walletOrders.size() + m_cardOrders.size()); }

    void _loadUserData();
    void setupTotalLable(qint64 amount, qint64 deposit);
    void listAction();
    void payAction();
    void unioPayAction();
    void topupNotifi(const QVariantMap& userInfo);
    void paySucceedAction(const QVariantMap& userInfo);

    // CardPaymentDelegate
    void cardPaymentResult(const QString& tn, const QString& result) override;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    // What the field asks to pay: 50 元 while it was never filled; nothing
    // (after the toast) when its text is no amount.
    std::optional<qint64> amountToPay();
    void setPaying(bool paying);
    // Sends an order command; an answered order opens its checkout page and
    // waits there for its result.
    void sendOrder(const Command& order, qint64 cents, bool card);
    void credit(qint64 cents, const QString& toast);

    std::shared_ptr<KVRUserModel> m_userInfo;
    qint64 m_totalMoney = 0;
    qint64 m_despoit = 0;
    bool m_fieldFilled = false;
    QHash<QString, qint64> m_walletOrders; // orderNo -> cents
    QHash<QString, qint64> m_cardOrders;   // tn -> cents

    AttributedLabel* m_totalLabel = nullptr;
    AttributedLabel* m_amountLabel = nullptr;
    QWidget* m_band = nullptr;
    QWidget* m_row = nullptr;
    TextField* m_czTF = nullptr;
    Button* m_but = nullptr;
    Button* m_payBut = nullptr;
    Button* m_unioPayBut = nullptr;
};

} // namespace kvr
