// kvr-server's balance, top-up orders, checkout pages and vouchers, as the client and a
// browser reach them.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "ProtocolServerFixture.h"

using namespace kvr::testtools;

namespace {

// The client's call-back addresses, each with its checkout's value.
const QString kWalletBack = "tarvelion://safepay/?state=3f9a0c11d2e84b7c9e5f60a1b2c3d4e5";
// Both addresses already hold a query (state=...), so the server has to join its result with "&".
// The tests build the expected Location by plain concatenation, such as kWalletBack +
// "&resultStatus=9000...".
const QString kCardBack = "tarvelion://cardpay/?state=0b1c2d3e4f5a69788796a5b4c3d2e1f0";

// What page() keeps of a reply once the reply itself is given up. A status of 0 means that no HTTP
// answer arrived, and location is empty when the answer has no Location header.
struct PageResult {
    int status = 0;
    QByteArray location;
    QString body;
};

// Logs in as the member whose balance the tests expect to be 123.45 at the start. Several tests
// pay into that account, so each one depends on beginning with untouched server data. The helpers
// wrap the two ways in: cmd() with the token for the client's commands, page() without a token for
// the browser's pages.
class PaymentsTest : public ProtocolServerTest {
protected:
    void SetUp() override {
        ProtocolServerTest::SetUp();
        token = loginToken("13912345678", "123456");
    }
    // A browser's request, redirects not followed (they lead to the client's scheme).
    PageResult page(const QString& pathAndQuery, const QList<QPair<QString, QString>>& postFields = {},
                    bool post = false) {
        // Callers pass paths without a leading slash ("pay/wallet"), so base has to end in one.
        QNetworkRequest rq{QUrl(base + pathAndQuery)};
        // Keeps the 303 and its Location in the reply, where the tests compare them.
        rq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = nullptr;
        if (post) {
            rq.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
            reply = nam.post(rq, encodeForm(postFields));
        } else {
            reply = nam.get(rq);
        }
        // A QNetworkReply finishes through the event loop, so the wait has to keep events running.
        // Status, header and body are read only after it.
        spinUntil([reply] { return reply->isFinished(); });
        PageResult r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Location"),
                     QString::fromUtf8(reply->readAll())};
        // The caller owns the reply that nam hands out. Everything needed has been copied into r
        // by now, and deleteLater leaves the deletion to the event loop, as Qt asks for replies.
        reply->deleteLater();
        return r;
    }
    // The address that opens the wallet checkout with a GET. payInfo is a query string of its own,
    // so its "&" and "=" are encoded first (%26, %3D) and it arrives as one value instead of
    // splitting into separate fields. FullyEncoded keeps those escapes in the result.
    QString walletPage(const QString& payInfo) {
        QUrlQuery q;
        q.addQueryItem("payInfo", QString(QUrl::toPercentEncoding(payInfo)));
        q.addQueryItem("returnUrl", QString(QUrl::toPercentEncoding(kWalletBack)));
        return "pay/wallet?" + q.query(QUrl::FullyEncoded);
    }
    // Asks the server anew on every call, so a test can compare before and after a payment. The
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value. After a failed command the missing fields yield an empty string, which fails the
    // caller's comparison too.
    QString balance() {
        const QJsonObject a = cmd("20002", {{"memberId", "M20160001"}}, token);
        EXPECT_EQ(state(a), 1);
        return a["data"].toObject()["member"].toObject()["amount"].toString();
    }
    // Opens a new wallet order on each call and returns its order string, without paying it. An
    // order that is refused gives an empty string.
    QString payInfoFor(const QString& fee) {
        const QJsonObject a = cmd("20003",
                                  {{"memberId", "M20160001"},
                                   {"memberSysId", "1001"},
                                   {"type", "1"},
                                   {"appId", ""},
                                   {"appenv", ""},
                                   {"totalFee", fee}},
                                  token);
        EXPECT_EQ(state(a), 1) << msg(a).toStdString();
        return a["data"].toObject()["payInfo"].toString();
    }
    QString token;
};

TEST_F(PaymentsTest, BalanceAndDepositOfTheSampleMembers) {
    const QJsonObject a = cmd("20002", {{"memberId", "M20160001"}}, token);
    ASSERT_EQ(state(a), 1);
    // Compares the whole object, so an additional field in "member" fails as well. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(a["data"].toObject()["member"].toObject(), (QJsonObject{{"amount", "123.45"}, {"deposit", "100.00"}}));
    struct Case {
        const char* mobile;
        const char* amount;
    } cases[] = {{"13612345678", "2.00"}, {"13712345678", "0.00"}};
    for (const Case& c : cases) {
        // Wrapping one side in QString compares the text; two const char* would compare addresses.
        // The 137 account is the one with a different password.
        const QString t = loginToken(c.mobile, c.mobile == QString("13712345678") ? "654321" : "123456");
        // No memberId is sent here, so the account must come from the session token alone.
        EXPECT_EQ(cmd("20002", {}, t)["data"].toObject()["member"].toObject()["amount"].toString(), c.amount)
            << c.mobile;
    }
    EXPECT_EQ(state(cmd("20002", {}, "no-session")), -1);
}

TEST_F(PaymentsTest, OrdersCheckTheFee) {
    // The accepted fees run from 0.01 to 5000.00, both included, with at most two decimals. "1e3"
    // would be 1000 and within the range if read as a number, so its refusal shows that the
    // notation counts too, as does the leading space in " 50.00".
    struct Case {
        const char* fee;
        bool accepted;
    } cases[] = {{"50.00", true}, {"0.01", true}, {"5000.00", true}, {"80", true},      {"12.5", true},
                 {"0.00", false}, {"0", false},   {"-5.00", false},  {"12.345", false}, {"5000.01", false},
                 {"1e3", false},  {"abc", false}, {"", false},       {" 50.00", false}};
    // 20003 opens a wallet order and answers with payInfo; 20007 opens a card order and answers
    // with tn. Both must apply the same fee rules.
    for (const char* code : {"20003", "20007"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(code) + " " + c.fee);
            const QJsonObject a = cmd(code, {{"type", "1"}, {"totalFee", c.fee}}, token);
            EXPECT_EQ(state(a), c.accepted ? 1 : 0);
            if (!c.accepted) {
                EXPECT_EQ(msg(a), "充值金额不正确");
                continue;
            }
            const QJsonObject data = a["data"].toObject();
            EXPECT_FALSE(data[QString(code) == "20003" ? "payInfo" : "tn"].toString().isEmpty());
        }
    }
    // Each order its own number; the wallet's order string names number and fee and is signed.
    const QUrlQuery first(payInfoFor("50.00")), second(payInfoFor("50"));
    EXPECT_NE(first.queryItemValue("orderNo"), second.queryItemValue("orderNo"));
    EXPECT_EQ(first.queryItemValue("totalFee"), "50.00");
    // The fee was sent as "50", so the order string has to carry it normalised to two decimals.
    EXPECT_EQ(second.queryItemValue("totalFee"), "50.00");
    EXPECT_FALSE(first.queryItemValue("sign").isEmpty());
}

TEST_F(PaymentsTest, WalletPagePaysOnceThenTheBalanceShowsIt) {
    const QString payInfo = payInfoFor("50.00");
    const QString orderNo = QUrlQuery(payInfo).queryItemValue("orderNo");
    const PageResult shown = page(walletPage(payInfo));
    EXPECT_EQ(shown.status, 200);
    EXPECT_TRUE(shown.body.contains("50.00"));
    EXPECT_TRUE(shown.body.contains("支付"));
    EXPECT_TRUE(shown.body.contains("取消"));
    // Opening the page is a GET and must change nothing; only the posted action "pay" credits the
    // account.
    EXPECT_EQ(balance(), "123.45") << "showing the page pays nothing";

    EXPECT_TRUE(shown.body.contains(kWalletBack)) << "the form carries the call-back address on";
    const QList<QPair<QString, QString>> pay = {{"payInfo", payInfo}, {"returnUrl", kWalletBack}, {"action", "pay"}};
    const PageResult paid = page("pay/wallet", pay, true);
    EXPECT_EQ(paid.status, 303);
    EXPECT_EQ(paid.location, (kWalletBack + "&resultStatus=9000&orderNo=" + orderNo).toUtf8());
    // 123.45 + 50.00 = 173.45.
    EXPECT_EQ(balance(), "173.45");

    // The identical form sent again, as a browser's reload would do. The order is settled, so the
    // answer is 409 with no Location, and the client is not told of a second success.
    const PageResult again = page("pay/wallet", pay, true);
    EXPECT_EQ(again.status, 409);
    EXPECT_TRUE(again.location.isEmpty());
    const PageResult cancelLate =
        page("pay/wallet", {{"payInfo", payInfo}, {"returnUrl", kWalletBack}, {"action", "cancel"}}, true);
    EXPECT_EQ(cancelLate.status, 409);
    EXPECT_EQ(balance(), "173.45");
}

TEST_F(PaymentsTest, CancelRedirectsWithTheCancelResultAndPaysNothing) {
    const QString payInfo = payInfoFor("20.00");
    const QString orderNo = QUrlQuery(payInfo).queryItemValue("orderNo");
    const PageResult cancelled =
        page("pay/wallet", {{"payInfo", payInfo}, {"returnUrl", kWalletBack}, {"action", "cancel"}}, true);
    EXPECT_EQ(cancelled.status, 303);
    EXPECT_EQ(cancelled.location, (kWalletBack + "&resultStatus=6001&orderNo=" + orderNo).toUtf8());
    // Cancelling closes the order for good: a later "pay" meets the same 409 as a repeated
    // payment.
    EXPECT_EQ(page("pay/wallet", {{"payInfo", payInfo}, {"returnUrl", kWalletBack}, {"action", "pay"}}, true).status,
              409);
    EXPECT_EQ(balance(), "123.45");

    const QString tn = cmd("20007", {{"type", "1"}, {"totalFee", "30.00"}}, token)["data"].toObject()["tn"].toString();
    const PageResult card = page("pay/card", {{"tn", tn}, {"returnUrl", kCardBack}, {"action", "cancel"}}, true);
    // The card page names its outcome differently from the wallet page: tn first, then
    // result=cancel or result=success, where the wallet sends resultStatus and then orderNo. The
    // strings are compared whole, so the order of the parameters matters.
    EXPECT_EQ(card.location, (kCardBack + "&tn=" + tn + "&result=cancel").toUtf8());
    EXPECT_EQ(balance(), "123.45");
}

TEST_F(PaymentsTest, CardPagePaysItsTransactionOnce) {
    const QString tn = cmd("20007", {{"type", "1"}, {"totalFee", "100.00"}}, token)["data"].toObject()["tn"].toString();
    const PageResult shown = page("pay/card?tn=" + tn + "&returnUrl=" + QUrl::toPercentEncoding(kCardBack));
    EXPECT_EQ(shown.status, 200);
    EXPECT_TRUE(shown.body.contains("100.00"));
    const PageResult paid = page("pay/card", {{"tn", tn}, {"returnUrl", kCardBack}, {"action", "pay"}}, true);
    EXPECT_EQ(paid.status, 303);
    EXPECT_EQ(paid.location, (kCardBack + "&tn=" + tn + "&result=success").toUtf8());
    // 123.45 + 100.00 = 223.45.
    EXPECT_EQ(balance(), "223.45");
    EXPECT_EQ(page("pay/card", {{"tn", tn}, {"returnUrl", kCardBack}, {"action", "pay"}}, true).status, 409);
    EXPECT_EQ(balance(), "223.45");
}

TEST_F(PaymentsTest, PagesRefuseOrdersTheyDidNotOpen) {
    const QString payInfo = payInfoFor("50.00");
    const QUrlQuery info(payInfo);
    const QString tn = cmd("20007", {{"type", "1"}, {"totalFee", "10.00"}}, token)["data"].toObject()["tn"].toString();
    QString forged = payInfo;
    // Changes the fee but leaves the sign made for 50.00. The new fee is itself within the allowed
    // range, so the refusal must come from the sign no longer matching.
    forged.replace("totalFee=50.00", "totalFee=5000.00");
    struct Case {
        const char* what;
        QString path;
        QList<QPair<QString, QString>> fields;
    } cases[] = {
        {"changed fee", "pay/wallet", {{"payInfo", forged}, {"action", "pay"}}},
        {"no sign",
         "pay/wallet",
         {{"payInfo", "orderNo=" + info.queryItemValue("orderNo") + "&totalFee=50.00"}, {"action", "pay"}}},
        {"unknown tn", "pay/card", {{"tn", "999"}, {"action", "pay"}}},
        {"wallet order as tn", "pay/card", {{"tn", info.queryItemValue("orderNo")}, {"action", "pay"}}},
        {"card tn on the wallet page", "pay/wallet", {{"payInfo", "orderNo=" + tn}, {"action", "pay"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fields = c.fields;
        // Each page gets the call-back address it accepts, so the 404 is due to the order and not
        // to the address. An order that is known but already settled would give 409 instead.
        fields.append(qMakePair(QString("returnUrl"), c.path == "pay/card" ? kCardBack : kWalletBack));
        const PageResult r = page(c.path, fields, true);
        EXPECT_EQ(r.status, 404);
        EXPECT_TRUE(r.location.isEmpty());
    }
    EXPECT_EQ(balance(), "123.45");
}

TEST_F(PaymentsTest, PagesRedirectOnlyToTheClientsOwnCallBackAddress) {
    const QString payInfo = payInfoFor("50.00");
    const QString tn = cmd("20007", {{"type", "1"}, {"totalFee", "10.00"}}, token)["data"].toObject()["tn"].toString();
    // Each row departs from an accepted address in one respect. The length row has 65 characters
    // in state, while the accepted constants have 32. The capitals row matters because URL parsing
    // lowercases scheme and host, so a check on the parsed address would let it through.
    const struct {
        const char* what;
        bool card;
        QString returnUrl;
    } cases[] = {
        {"none", false, ""},
        {"a web page", false, "https://evil.example/steal"},
        {"a script", false, "javascript:alert(1)"},
        {"another scheme", false, "otherapp://safepay/?state=abc"},
        {"the card's address on the wallet page", false, kCardBack},
        {"the wallet's address on the card page", true, kWalletBack},
        {"another host", false, "tarvelion://safepay.evil.example/?state=abc"},
        {"a user", false, "tarvelion://x@safepay/?state=abc"},
        {"a path", false, "tarvelion://safepay/more?state=abc"},
        {"a result ready-made", false, kWalletBack + "&resultStatus=9000"},
        {"a fragment", false, kWalletBack + "#x"},
        {"a line break", false, kWalletBack + "\n"},
        {"a value too long", true, "tarvelion://cardpay/?state=" + QString(65, 'a')},
        {"capitals", true, "TARVELION://CARDPAY/?state=abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<QPair<QString, QString>> order =
            c.card ? QList<QPair<QString, QString>>{{"tn", tn}} : QList<QPair<QString, QString>>{{"payInfo", payInfo}};
        // The empty string stands for a request with no action field at all, so the address is
        // checked before the page is shown as well as before paying or cancelling.
        for (const char* action : {"", "pay", "cancel"}) {
            auto fields = order;
            fields.append(qMakePair(QString("returnUrl"), c.returnUrl));
            if (*action)
                fields.append(qMakePair(QString("action"), QString(action)));
            const PageResult r = page(c.card ? "pay/card" : "pay/wallet", fields, true);
            EXPECT_EQ(r.status, 400) << action;
            EXPECT_TRUE(r.location.isEmpty()) << action;
        }
    }
    EXPECT_EQ(balance(), "123.45");
    // Both orders are still open for their own call-back address.
    EXPECT_EQ(page("pay/wallet", {{"payInfo", payInfo}, {"returnUrl", kWalletBack}, {"action", "pay"}}, true).status,
              303);
    // This address has no query yet, so the result is joined with "?" where the others need "&".
    // It also shows that state may be absent.
    EXPECT_EQ(page("pay/card", {{"tn", tn}, {"returnUrl", "tarvelion://cardpay/"}, {"action", "pay"}}, true).location,
              "tarvelion://cardpay/?tn=" + tn.toUtf8() + "&result=success");
    // 123.45 + 50.00 + 10.00 = 183.45: the refused requests above neither paid nor used up either
    // order.
    EXPECT_EQ(balance(), "183.45");
}

TEST_F(PaymentsTest, VouchersOfTheMember) {
    const QJsonObject a = cmd("20010", {{"paging", "2"}, {"type", "0"}, {"memberID", "M20160001"}}, token);
    ASSERT_EQ(state(a), 1);
    const QJsonArray list = a["data"].toObject()["list"].toArray();
    ASSERT_EQ(list.size(), 4);
    QStringList kinds;
    for (const QJsonValue& v : list)
        kinds << v["type"].toString() + "/" + v["isExpired"].toString();
    // Sorting makes the check independent of the order in which the server lists the vouchers.
    // Both fields must be JSON strings, since toString() gives an empty string for a number or a
    // bool and "0/1" would become "/".
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"0/0", "0/1", "1/0", "1/1"})) << "time and cash, one of each expired";
    EXPECT_EQ(state(cmd("20010", {{"paging", "2"}, {"type", "0"}, {"memberID", "M20160002"}}, token)), 0)
        << "another member's vouchers";
    const QString empty = loginToken("13712345678", "654321");
    // A member without vouchers is a success with an empty list (state 1), unlike the state 0 for
    // asking after someone else's.
    const QJsonObject none = cmd("20010", {{"paging", "2"}, {"type", "0"}, {"memberID", "M20160003"}}, empty);
    EXPECT_EQ(state(none), 1);
    EXPECT_TRUE(none["data"].toObject()["list"].toArray().isEmpty());
}

} // namespace
