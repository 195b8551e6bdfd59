/*
 * Shows a member's balance and tops it up by wallet or card. A pay tap turns the field into cents,
 * sendOrder asks the server for an order, files its number and amount in the map of its payment
 * kind and then opens the checkout. Wallet results come back through the AppDelegate signal to
 * paySucceedAction, card results to cardPaymentResult; both take the order out of its map before
 * they act on it. A paid order goes through credit, which raises the figures at once and reads the
 * balance again.
 */
#include "rental/KVRAccountViewController.h"

#include "app/core/AppDelegate.h"
#include "platform/AttributedLabel.h"
#include "platform/Log.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"
#include "rental/KVRTopUpListTableViewController.h"
#include "rental/RentalCommands.h"
#include "app/core/Money.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QUrlQuery>

namespace kvr {

namespace {
constexpr qint64 kDefaultCents = 5000;
const QString kLoading = QStringLiteral("加载中...");
const QString kScheme = QStringLiteral("tarvelion");

Button* payButton(QWidget* parent, const QString& name, const QString& title) {
    auto* b = new Button(parent);
    b->setObjectName(name);
    b->setTitle(title);
    b->setTitleColor(Colors::green());
    b->setTitleFont(systemFont(16));
    b->setBackgroundColor(Qt::white);
    b->setBorder(0.5, Colors::green());
    b->setCornerRadius(3);
    return b;
}
} // namespace

KVRAccountViewController::KVRAccountViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRAccountViewController"));
}

void KVRAccountViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_totalMoney = 0;
    _loadUserData();

    m_band = makeView(this, QRect(), Colors::green());
    // Both labels show the loading text until a balance answer succeeds; a failed first answer
    // leaves it standing.
    const auto bandLabel = [this](const char* name, qreal fontSize) {
        auto* l = new AttributedLabel(m_band);
        l->setObjectName(QLatin1String(name));
        l->setFont(systemFont(fontSize));
        l->setTextColor(Qt::white);
        l->setAlignment(Qt::AlignCenter);
        l->setText(kLoading);
        return l;
    };
    m_totalLabel = bandLabel("totalLabel", 40);
    m_amountLabel = bandLabel("amountLabel", 13);

    m_row = makeView(this, QRect(), Qt::white);
    auto* icon = new ImageView(m_row);
    icon->setImageName(QStringLiteral("chongzhi"));
    icon->setGeometry(15, 12, 24, 16);
    m_czTF = new TextField(m_row);
    m_czTF->setObjectName(QStringLiteral("czTF"));
    m_czTF->setPlaceholder(QStringLiteral("输入充值金额"), Colors::secondaryText());
    m_czTF->setKeyboardType(KeyboardType::NumberPad);
    m_czTF->setClearButtonMode(ClearButtonMode::WhileEditing);
    m_czTF->setAlignment(Qt::AlignCenter);
    m_czTF->setFont(systemFont(13));
    m_czTF->setStyleSheet(
        QStringLiteral("background: rgb(244,244,244); border: none; border-radius: 3px; color: rgb(153,153,153);"));
    // Focus only by a tap: taking it when the screen opens would hide the placeholder.
    m_czTF->setFocusPolicy(Qt::ClickFocus);
    // textEdited reports the user's typing but not setText, so topupNotifi has to set the flag
    // itself. The flag is not cleared again.
    connect(m_czTF, &QLineEdit::textEdited, this, [this] { m_fieldFilled = true; });
    m_but = new Button(m_row);
    m_but->setObjectName(QStringLiteral("but"));
    m_but->setTitle(QStringLiteral("选择充值金额"));
    m_but->setTitleColor(Colors::secondaryText());
    m_but->setTitleFont(systemFont(13));
    m_but->setTitleAlignment(Qt::AlignLeft, 60);
    auto* unit = makeLabel(m_but, QRect(0, 0, 20, 40), QStringLiteral("元"), 13, Colors::secondaryText(),
                           Qt::AlignRight | Qt::AlignVCenter);
    // The unit and the arrow lie on top of the button; letting the mouse through keeps a tap on
    // them a tap on the button.
    unit->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* arrow = new ImageView(m_but);
    arrow->setObjectName(QStringLiteral("arrow"));
    arrow->setImageName(QStringLiteral("list_arrow"));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_but, &Button::clicked, this, &KVRAccountViewController::listAction);

    m_payBut = payButton(this, QStringLiteral("payBut"), QStringLiteral("支付宝充值"));
    m_unioPayBut = payButton(this, QStringLiteral("unioPayBut"), QStringLiteral("银联充值"));
    connect(m_payBut, &Button::clicked, this, &KVRAccountViewController::payAction);
    connect(m_unioPayBut, &Button::clicked, this, &KVRAccountViewController::unioPayAction);

    connect(AppDelegate::shared(), &AppDelegate::paySucceedNOtifi, this, &KVRAccountViewController::paySucceedAction);
    layoutSubviews();
}

void KVRAccountViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    // A layout pass before viewDidLoad finds no band and stops here, ahead of the other view
    // pointers, which are null then too.
    if (!m_band)
        return;
    const int w = width();
    m_band->setGeometry(0, naviH(), w, 96);
    m_totalLabel->setGeometry(0, 5, w, 56);
    m_amountLabel->setGeometry(0, 61, w, 30);
    m_row->setGeometry(0, naviH() + 96 + 10, w, 40);
    m_czTF->setGeometry(49, 5, 95, 30);
    m_but->setGeometry(149, 0, w - 149, 40);
    if (auto* arrow = m_but->findChild<ImageView*>(QStringLiteral("arrow")))
        arrow->setGeometry(m_but->width() - 15 - 12, 11, 12, 18);
    // Half the width, centred: a width of 375 gives 187 with the left edge at 94. The wallet
    // button ends 159 above the bottom and the card button starts 15 below it, at 144 above the
    // bottom.
    const int payW = w / 2;
    m_payBut->setGeometry((w - payW) / 2, height() - 204, payW, 45);
    m_unioPayBut->setGeometry((w - payW) / 2, height() - 204 + 45 + 15, payW, 45);
}

void KVRAccountViewController::mousePressEvent(QMouseEvent* e) {
    // A touch outside the controls ends the amount's editing.
    m_czTF->resignFirstResponder();
    KVRMyBaseViewController::mousePressEvent(e);
}

void KVRAccountViewController::_loadUserData() {
    // A re-read after a credit overtakes an older answer.
    DataService::requestData(
        RentalCommands::account(), keyed(this, QStringLiteral("balance")),
        [](KVRAccountViewController* self, bool ok, const Answer& answer) {
            // On a failure the members and labels keep their last figures.
            if (!ok)
                return;
            const QVariantMap member =
                answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("member")).toMap();
            // A missing amount, or one no account can hold, reads 0.
            const auto cents = [&member](const char* key) {
                return Money::fromServer(member.value(QLatin1String(key)).toString()).value_or(0);
            };
            self->m_totalMoney = cents("amount");
            self->m_despoit = cents("deposit");
            self->setupTotalLable(self->m_totalMoney, self->m_despoit);
        },
        DataService::toastFailure);
}

// The large figure includes the deposit, the small line only the spendable amount: 5000 and 10000
// cents give a total of 15000 over an available 5000. Both texts are set before their ranges,
// whose positions are counted in the new text.
void KVRAccountViewController::setupTotalLable(qint64 amount, qint64 deposit) {
    const QString total = Money::text(amount + deposit) + QStringLiteral(" 元");
    m_totalLabel->setText(total);
    // Shrinks just the closing 元; in a text of 8 characters the range starts at 7.
    m_totalLabel->addRange(int(total.size()) - 1, 1, systemFont(20), Qt::white);
    const QString figure = Money::text(amount) + QLatin1Char(' ');
    const QString prefix = QStringLiteral("可用余额：");
    m_amountLabel->setText(prefix + figure + QStringLiteral("元"));
    // The prefix has 5 characters, so the enlarged range starts at 5 and takes in the figure with
    // its trailing space.
    m_amountLabel->addRange(int(prefix.size()), int(figure.size()), systemFont(18), Qt::white);
}

void KVRAccountViewController::listAction() {
    // Created without a parent: if there is no navigation controller to push it on, it has to be
    // deleted here or it would leak.
    auto* list = new KVRTopUpListTableViewController;
    list->setTitleLabStr(QStringLiteral("金额选择"));
    connect(list, &KVRTopUpListTableViewController::TopUP, this, &KVRAccountViewController::topupNotifi);
    if (NavigationController* nav = navigationController())
        nav->pushViewController(list, true);
    else
        delete list;
}

void KVRAccountViewController::topupNotifi(const QVariantMap& userInfo) {
    QString text = userInfo.value(QStringLiteral("CellText")).toString();
    // The unit goes together with the space before it, so "100 元" becomes "100", which amountToPay
    // can then parse as if it had been typed.
    text.remove(QStringLiteral(" 元"));
    m_czTF->setText(text);
    m_fieldFilled = true;
}

std::optional<qint64> KVRAccountViewController::amountToPay() {
    // The default depends on the flag, not on an empty text: a field that was filled and then
    // emptied goes to the parser and does not fall back to 50 元.
    if (!m_fieldFilled)
        return kDefaultCents;
    const std::optional<qint64> cents = Money::parseAmount(m_czTF->text().trimmed());
    if (!cents)
        DataService::alertMessage(QStringLiteral("请输入正确的充值金额"));
    return cents;
}

// Blocks both ways of paying while one order request runs. They open again with the answer, before
// any payment result, so several orders can be pending at once; that is why they are kept in maps
// by number.
void KVRAccountViewController::setPaying(bool paying) {
    m_payBut->setEnabled(!paying);
    m_unioPayBut->setEnabled(!paying);
}

void KVRAccountViewController::payAction() {
    // Ends the editing before the field is read for the amount.
    m_czTF->resignFirstResponder();
    const std::optional<qint64> cents = amountToPay();
    if (!cents)
        return;
    sendOrder(RentalCommands::walletTopUp(*cents), *cents, false);
}

void KVRAccountViewController::unioPayAction() {
    m_czTF->resignFirstResponder();
    if (const std::optional<qint64> cents = amountToPay())
        sendOrder(RentalCommands::cardTopUp(*cents), *cents, true);
}

// The amount travels beside the command so that it can be filed with the order. A later edit of
// the field therefore cannot change what this order credits.
void KVRAccountViewController::sendOrder(const Command& order, qint64 cents, bool card) {
    setPaying(true);
    DataService::requestData(
        order, this,
        [cents, card](KVRAccountViewController* self, bool ok, const Answer& answer) {
            self->setPaying(false);
            if (!ok)
                return;
            // The card's order waits under its tn, the wallet's under the number its order string names.
            const QVariantMap data = answer.value(QStringLiteral("data")).toMap();
            const QString payInfo = data.value(QStringLiteral("payInfo")).toString();
            // A wallet order string such as "a=1&orderNo=42" yields "42", the key under which
            // paySucceedAction looks for the order.
            const QString number = card ? data.value(QStringLiteral("tn")).toString()
                                        : QUrlQuery(payInfo).queryItemValue(QStringLiteral("orderNo"));
            // Without a number no result could be matched to the order, so the checkout is not
            // opened.
            if (number.isEmpty()) {
                DataService::alertMessage(QStringLiteral("订单生成失败"));
                return;
            }
            // Pending from now: a result may come back while the opener still waits for the browser.
            (card ? self->m_cardOrders : self->m_walletOrders).insert(number, cents);
            // The checkout page opens later; the screen may be gone by then.
            auto opened = [screen = QPointer<KVRAccountViewController>(self), number, card](bool ok) {
                // An opened page settles nothing yet: the order stays pending until its result
                // arrives.
                if (ok)
                    return;
                // An order whose page did not open is withdrawn, or it would go on counting in
                // pendingOrders. The alert below needs no screen and appears even when this one is
                // gone.
                if (screen)
                    (card ? screen->m_cardOrders : screen->m_walletOrders).remove(number);
                DataService::alertMessage(QStringLiteral("无法打开支付页面"));
            };
            if (card)
                CardPayment::startPay(number, kScheme, QStringLiteral("00"), self, self, opened);
            else
                WalletPayment::payOrder(payInfo, kScheme, opened);
        },
        DataService::toastFailure);
}

void KVRAccountViewController::paySucceedAction(const QVariantMap& userInfo) {
    // An authorisation result carries nothing to show.
    if (userInfo.isEmpty())
        return;
    const QString orderNo = userInfo.value(QStringLiteral("orderNo")).toString();
    const auto it = m_walletOrders.constFind(orderNo);
    if (it == m_walletOrders.constEnd()) {
        qCInfo(lcApp) << "wallet result for no pending order ignored";
        return;
    }
    // The amount is copied first because erase invalidates the iterator. Erasing before the status
    // is examined means that a repeated result finds no order and cannot credit twice, and that a
    // failed order is closed as well.
    const qint64 cents = *it;
    m_walletOrders.erase(it);
    // Only status 9000 credits; every other status ends in the failure message.
    if (DataService::integerValue(userInfo.value(QStringLiteral("resultStatus"))) == 9000)
        credit(cents, QStringLiteral("支付成功"));
    else
        DataService::alertMessage(QStringLiteral("支付失败"));
}

// The card's counterpart of paySucceedAction, with the same copy, erase and decide order. The
// result must match "success" exactly, case included; an unknown tn is dropped silently.
void KVRAccountViewController::cardPaymentResult(const QString& tn, const QString& result) {
    const auto it = m_cardOrders.constFind(tn);
    if (it == m_cardOrders.constEnd())
        return;
    const qint64 cents = *it;
    m_cardOrders.erase(it);
    if (result == QLatin1String("success"))
        credit(cents, QStringLiteral("付款成功"));
    else
        DataService::alertMessage(QStringLiteral("付款失败"));
}

// Adds locally first so that the payment shows without waiting: 2000 cents plus a paid 5000 read
// 7000 at once. The answer to the re-read then replaces the sum instead of adding to it; if that
// request fails, the local sum stays.
void KVRAccountViewController::credit(qint64 cents, const QString& toast) {
    m_totalMoney += cents;
    setupTotalLable(m_totalMoney, m_despoit);
    DataService::alertMessage(toast);
    _loadUserData();
}

} // namespace kvr
