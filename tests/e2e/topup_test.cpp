// A wallet top-up from "我的账户": the order the server opens, its checkout
// page paid as the desktop's browser does, and the call-back link handed back
// to the client: the server's order and balance, and the balance shown.
#include "OwnServer.h"

#include <QUrlQuery>

#include "LinkTaker.h"
#include "platform/AttributedLabel.h"
#include "rental/KVRAccountViewController.h"
#include "rental/KVRTopUpListTableViewController.h"
#include "tests/tools/NetTestUtil.h"

using namespace kvr;
using namespace kvr::test;

namespace {

QString available(KVRAccountViewController* account) {
    auto* label = byName<AttributedLabel>("amountLabel", account);
    return label ? label->text() : QStringLiteral("(none)");
}

} // namespace

TEST_F(OwnServerTest, AWalletTopUpPaidOnTheCheckoutPageCreditsTheServerAndTheScreen) {
    // The desktop's browser takes the checkout page.
    LinkTaker browser{{"http"}};
    logIn();
    const double balanceBefore = member()->balance;
    tab(3);
    ASSERT_TRUE(click(byName<QWidget>("menuRow0_2")));
    auto* account = waitForTop<KVRAccountViewController>();
    ASSERT_TRUE(account) << "the account did not open";
    EXPECT_EQ(available(account), QString("可用余额：%1 元").arg(balanceBefore, 0, 'f', 2));

    // "选择充值金额", then "100 元".
    ASSERT_TRUE(click(byText("选择充值金额", account)));
    auto* amounts = waitForTop<KVRTopUpListTableViewController>();
    ASSERT_TRUE(amounts);
    ASSERT_TRUE(click(byText("100 元", amounts)));
    ASSERT_EQ(waitForTop<KVRAccountViewController>(), account);

    // "支付宝充值": the server opens an order and the browser gets its page.
    ASSERT_TRUE(click(byName<QWidget>("payBut", account)));
    ASSERT_TRUE(waitUntil([&] { return !browser.taken().isEmpty(); }, kServerWaitMs)) << "no checkout page opened";
    settle();
    ASSERT_TRUE(LinkTaker::settle());
    const QUrl page = browser.taken().first();
    const QUrlQuery query(page);
    const QString payInfo = query.queryItemValue("payInfo", QUrl::FullyDecoded);
    const QString returnUrl = query.queryItemValue("returnUrl", QUrl::FullyDecoded);
    const QString number = QUrlQuery(payInfo).queryItemValue("orderNo");
    ASSERT_TRUE(page.toString().startsWith(server.baseUrl() + "pay/wallet")) << page.toString().toStdString();
    const auto opened = server.topUpOrder(number);
    ASSERT_TRUE(opened) << "the server opened no order " << number.toStdString();
    EXPECT_EQ(opened->state, server::ProtocolServer::TopUpOrder::Pending);
    EXPECT_EQ(opened->cents, 10000);
    EXPECT_EQ(opened->memberSysId, member()->sysId());
    EXPECT_FALSE(opened->card);
    EXPECT_NEAR(member()->balance, balanceBefore, 0.001) << "nothing credited before the payment";

    // The browser shows the page and the member pays on it; the page sends the browser back.
    QNetworkAccessManager nam;
    const testtools::Result shown = testtools::wait(nam.get(QNetworkRequest(page)), kServerWaitMs);
    ASSERT_EQ(shown.status, 200);
    EXPECT_TRUE(QString::fromUtf8(shown.body).contains("¥ 100.00"));
    QNetworkRequest post = testtools::formRequest(page.toString());
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply =
        nam.post(post, testtools::encodeForm({{"payInfo", payInfo}, {"returnUrl", returnUrl}, {"action", "pay"}}));
    const QByteArray back = [&] {
        testtools::spinUntil([&] { return reply->isFinished(); }, kServerWaitMs);
        const QByteArray location = reply->rawHeader("Location");
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 303);
        reply->deleteLater();
        return location;
    }();
    ASSERT_TRUE(back.startsWith("tarvelion://safepay/")) << back.toStdString();
    const auto paid = server.topUpOrder(number);
    EXPECT_EQ(paid->state, server::ProtocolServer::TopUpOrder::Paid);
    EXPECT_NEAR(member()->balance, balanceBefore + 100, 0.001);

    // The desktop hands the call-back link to the client.
    app->openURL(QUrl::fromEncoded(back), QStringLiteral("browser"));
    ASSERT_TRUE(waitForToast("支付成功"));
    settle();
    EXPECT_EQ(available(account), QString("可用余额：%1 元").arg(member()->balance, 0, 'f', 2))
        << "the screen shows the server's balance";
    EXPECT_EQ(server.topUpOrder(number)->state, server::ProtocolServer::TopUpOrder::Paid) << "paid once";
}
