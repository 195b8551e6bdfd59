// The account screen: the balance labels, the amount a tap pays, the orders it opens and the
// results that come back through the client's links.
#include <gtest/gtest.h>

#include "Drawn.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QUrlQuery>

#include "LinkTaker.h"
#include "ServiceTest.h"
#include "platform/ActivityOverlay.h"
#include "platform/AttributedLabel.h"
#include "platform/NavigationController.h"
#include "platform/Settings.h"
#include "platform/TableView.h"
#include "platform/Widgets.h"
#include "rental/KVRAccountViewController.h"
#include "rental/KVRTopUpListTableViewController.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Drives the account screen by taps against a fake service that answers 20002 with the balance,
// 20003 with a wallet order and 20007 with a card order. A paying tap sends the order, its answer
// opens a checkout page that a link taker catches in place of the browser, and a link handed to
// the client brings the result back, which may toast, credit the balance and read it again. The
// fixture keeps the current screen and the pages taken; open() has to run before anything that
// looks into the screen. The deposit given here is added to the amount in the total.
Reply balanceAnswer(const char* amount, const char* deposit = "100.00") {
    return Reply::ok(QJsonObject{{"member", QJsonObject{{"amount", amount}, {"deposit", deposit}}}});
}
// The order travels as one string of its own, laid out like a query. Its orderNo is what a later
// result must name, and an answer without one is refused.
Reply walletOrder(const QString& orderNo, const QString& fee = "50.00") {
    return Reply::ok(QJsonObject{{"payInfo", QString("orderNo=%1&totalFee=%2&sign=abc").arg(orderNo, fee)}});
}

// A card order is known by its tn alone and carries no amount, so what a paid one credits cannot
// come from this answer.
Reply cardOrder(const QString& tn) {
    return Reply::ok(QJsonObject{{"tn", tn}});
}

// Each test starts signed in, with a standing balance and no screen yet.
class AccountTest : public ServiceTest {
public: // the amount cases fill the screen through a fixture pointer
    // The base goes first, since the sign-in and the fake service's answers build on it. The
    // standing balance is 123.45 with a deposit of 100.00; an answer a test queues for the same
    // command goes before it.
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        fake.answerCmd("20002", balanceAnswer("123.45"));
    }
    // A fresh account screen pushed on a stack of its own.
    KVRAccountViewController* open(bool waitForBalance = true) {
        // Counted before the screen exists, so that a second open() in the same test waits for its
        // own balance request and is not satisfied by an earlier one.
        const int sent = int(fake.commands("20002").size());
        nav = new NavigationController(new KVRMyBaseViewController);
        window()->setRootViewController(nav);
        account = new KVRAccountViewController;
        account->setTitleLabStr(QStringLiteral("我的账户"));
        nav->pushViewController(account, false);
        EXPECT_TRUE(waitForCommand("20002", sent + 1));
        // A held balance answer keeps the screen loading, and waiting for it would only use up the
        // time limit of settle().
        if (waitForBalance)
            settle();
        return account;
    }
    // Waits until the loading overlay is gone, then briefly runs the events that follow from it.
    // The wait ends after two seconds without failing the test, so the checks after it have to
    // notice an answer that never came.
    void settle() {
        waitUntil([] { return !ActivityOverlay::isVisible(); }, 2000);
        processEvents(20);
    }
    // The parts are looked up anew on each call, so they belong to the current screen even after
    // open() has replaced it.
    AttributedLabel* totalLabel() { return byName<AttributedLabel>("totalLabel", account); }
    AttributedLabel* availableLabel() { return byName<AttributedLabel>("amountLabel", account); }
    QString total() { return totalLabel()->text(); }
    QString available() { return availableLabel()->text(); }
    TextField* field() { return byName<TextField>("czTF", account); }
    Button* payBut() { return byName<Button>("payBut", account); }
    Button* cardBut() { return byName<Button>("unioPayBut", account); }
    // Taps a pay button and waits for its order's answer to be handled.
    void pay(Button* b, const char* cmd) {
        // The count is taken before the tap, or a quick order would already be in it and the wait
        // would look for one too many.
        const int sent = int(fake.commands(cmd).size());
        ASSERT_TRUE(click(b));
        ASSERT_TRUE(waitForCommand(cmd, sent + 1));
        settle();
        // The opener of the checkout page runs apart from the client: first it has to finish, then
        // the events below let the screen learn how it ended. A failed ASSERT leaves only this
        // method, and the calling test goes on.
        ASSERT_TRUE(LinkTaker::settle());
        processEvents(20);
    }
    // The call-back address the nth checkout page was handed.
    QString returnAddress(int page) {
        // Pages count from 0. A page that was never opened gives an empty string and no crash, so
        // callers can check for it. The address sits encoded inside the page's query and is
        // decoded in full here.
        return QUrlQuery(pages.taken().value(page)).queryItemValue("returnUrl", QUrl::FullyDecoded);
    }
    // Needs at least one such command sent; callers make sure of that first.
    QString lastFee(const char* cmd) { return fake.commands(cmd).last().json["totalFee"].toString(); }
    // A link of the client's scheme, as the browser hands it back; waits for its effect.
    void result(const QString& link) {
        // The events run before settle(), because a paid result may start a balance request whose
        // overlay is not up yet when the call returns.
        app->openURL(QUrl(link), QStringLiteral("browser"));
        processEvents(50);
        settle();
    }

    // The desktop's browser takes the checkout pages.
    LinkTaker pages{{"http"}};
    // Both are null until open() and then point to the latest screen and its stack.
    NavigationController* nav = nullptr;
    KVRAccountViewController* account = nullptr;
};

// The total is amount plus deposit, 123.45 + 100.00 = 223.45, and the available figure is the
// amount alone. A missing deposit counts as nothing, and "0.1" is shown with two decimals. Without
// a balance both labels keep the loading text; only a refusal adds a toast.
TEST_F(AccountTest, LabelsShowBalancePlusDepositOrSayLoading) {
    struct Case {
        const char* name;
        Reply answer;
        QString total, available;
        QStringList toasts;
    };
    const QList<Case> cases = {
        {"answered", balanceAnswer("123.45"), "223.45 元", "可用余额：123.45 元", {}},
        {"no deposit key",
         Reply::ok(QJsonObject{{"member", QJsonObject{{"amount", "0.1"}}}}),
         "0.10 元",
         "可用余额：0.10 元",
         {}},
        {"failing", Reply::fail("系统繁忙"), "加载中...", "加载中...", {"系统繁忙"}},
        {"held", Reply::ok().held("balance"), "加载中...", "加载中...", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        fake.queueCmd("20002", c.answer);
        // Only a row whose answer is not held waits for the loading to end.
        open(!c.answer.holdTag().size());
        EXPECT_EQ(fake.commands("20002").last().json["memberId"].toString(), "M100");
        EXPECT_EQ(total(), c.total);
        EXPECT_EQ(available(), c.available);
        EXPECT_EQ(toasts(), c.toasts);
    }
    // Let go only now, after the labels of the held row were checked while it was still loading.
    fake.release("balance");
}

// The large rows check the digits as well as the fit: 999999999.99 + 0.01 has to carry through to
// 1000000000.00, which single precision could not tell from its neighbours.
TEST_F(AccountTest, BalanceFiguresTakeTheirOwnSizesAndNeverLoseADigit) {
    const struct {
        const char* amount;
        const char* deposit;
        QString total, available;
    } cases[] = {
        {"123.45", "100.00", "223.45 元", "可用余额：123.45 元"},
        {"999999999.99", "0.01", "1000000000.00 元", "可用余额：999999999.99 元"},
        {"-1000000000", "0", "-1000000000.00 元", "可用余额：-1000000000.00 元"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        fake.queueCmd("20002", balanceAnswer(c.amount, c.deposit));
        open();
        AttributedLabel* t = totalLabel();
        AttributedLabel* a = availableLabel();
        ASSERT_EQ(total(), c.total);
        ASSERT_EQ(available(), c.available);
        // The last character is the unit and is drawn at 20; all before it, the blank included, at
        // 40. In "223.45 元" that is index 7 against 0 to 6.
        for (int i = 0; i < c.total.size(); ++i)
            EXPECT_EQ(t->fontAt(i).pixelSize(), i == c.total.size() - 1 ? 20 : 40) << i;
        // The caption "可用余额：" fills indexes 0 to 4. For 123.45 the text has 13 characters, so 5 to
        // 11 are drawn at 18 and the unit at 12 is small again like the caption.
        const int figureEnd = int(c.available.size()) - 1; // the figure and its blank, not "元"
        for (int i = 0; i < c.available.size(); ++i)
            EXPECT_EQ(a->fontAt(i).pixelSize(), i >= 5 && i < figureEnd ? 18 : 13) << i;
        for (AttributedLabel* l : {t, a}) {
            // A long figure may be shrunk but not cut: its natural width times the scale must fit
            // the label, with half a pixel for rounding.
            EXPECT_LE(l->sizeHint().width() * l->drawnScale(), l->width() + 0.5) << "drawn whole";
            EXPECT_EQ(l->colorAt(0), QColor(Qt::white));
        }
        // Of these rows only "223.45 元", with 8 characters, is short enough, and it must not be
        // shrunk at all.
        if (c.total.size() < 10)
            EXPECT_EQ(t->drawnScale(), 1.0) << "an everyday figure at its own size";
    }
}

// Checks pixels of the drawn controls, so colours, borders and insets are compared as they appear
// and not as they were set.
TEST_F(AccountTest, FieldShowsItsPlaceholderAndTheControlsHaveThePartsBordersAndInsets) {
    open();
    // Opening focuses nothing, so the placeholder shows.
    EXPECT_FALSE(field()->hasFocus());
    EXPECT_NE(QApplication::focusWidget(), field());
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_EQ(field()->placeholderText(), "输入充值金额");
    const QImage fieldImage = field()->grab().toImage();
    int inked = 0;
    // Counts the darker pixels along the middle row of the field. The text is empty, so the ink
    // has to come from the placeholder.
    for (int x = 0; x < fieldImage.width(); ++x)
        inked += QColor(fieldImage.pixel(x, fieldImage.height() / 2)).red() < 230;
    EXPECT_GT(inked, 3) << "the placeholder is drawn";

    const QColor green(30, 170, 55), white(Qt::white);
    for (Button* b : {payBut(), cardBut()}) {
        SCOPED_TRACE(b->title().toStdString());
        const QImage image = drawnTwice(b);
        const int w = image.width(), h = image.height();
        // One point on each side of the button, on its outermost pixels; white at the third pixel
        // from the left keeps the border no thicker than two.
        for (const QPoint edge : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 4, 0), QPoint(w / 4, h - 1)})
            EXPECT_EQ(image.pixelColor(edge), green) << edge.x() << "," << edge.y();
        EXPECT_EQ(image.pixelColor(2, h / 2), white);
    }

    // "选择充值金额" starts 60 pt into its button; only the unit "元" lies before it.
    Button* choose = byName<Button>("but", account);
    const QImage chooser = choose->grab().toImage();
    // Stays at -1 when no ink is found, which then fails the lower bound below.
    int firstInk = -1;
    // Goes column by column from the left, starting behind the unit. The break leaves only the
    // inner loop; the outer one ends because firstInk is set.
    for (int x = 21; x < chooser.width() && firstInk < 0; ++x)
        for (int y = 0; y < chooser.height(); ++y)
            if (QColor(chooser.pixel(x, y)).red() < 200) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, 60);
    // The first stroke may begin a few pixels after the text's own start.
    EXPECT_LE(firstInk, 63);

    // The amount list: a line between rows, 15 pt in, none under the last.
    ASSERT_TRUE(click(choose));
    processEvents(50);
    auto* list = qobject_cast<KVRTopUpListTableViewController*>(nav->topViewController());
    ASSERT_TRUE(list);
    TableView* table = list->tableView();
    // The rows may arrive after the list is shown, so the cells are asked for only once all seven
    // are there.
    ASSERT_TRUE(waitUntil([&] { return table->numberOfRows(0) == 7; }));
    // The first row and the last but one have the line, the last has none. The white pixel just
    // above the bottom shows that the line is one pixel high.
    for (int row : {0, 5, 6}) {
        TableViewCell* cell = table->cellForRow({0, row});
        ASSERT_TRUE(cell) << row;
        const QImage image = drawnTwice(cell);
        const int bottom = image.height() - 1;
        EXPECT_EQ(image.pixelColor(200, bottom), row == 6 ? white : QColor(232, 232, 232)) << row;
        EXPECT_EQ(image.pixelColor(20, bottom), white) << "inset " << row;
        EXPECT_EQ(image.pixelColor(200, bottom - 1), white) << row;
    }
}

// The fee sent is the field's text at the moment of the tap, written with two decimals, even if
// editing has not ended. A field never touched is empty and orders 50.00, but one emptied after
// typing is refused, so the screen has to tell the two apart.
TEST_F(AccountTest, APayTapOrdersTheAmountTheFieldShows) {
    fake.answerCmd("20003", walletOrder("1"));
    struct Case {
        const char* name;
        std::function<void(AccountTest*)> fill;
        // Compared with totalFee as text, so "75.5" has to be sent as "75.50".
        QString fee; // empty: refused with the toast, nothing sent
    };
    // Zero, a negative amount, a third decimal, an exponent and letters are all refused. "1e9"
    // matters because a plain number parser would accept it.
    const QList<Case> cases = {
        {"untouched", [](AccountTest*) {}, "50.00"},
        {"typed 80, editing ended",
         [](AccountTest* t) {
             setText(t->field(), "80");
             ASSERT_TRUE(click(t->account, QPoint(180, 400)));
         },
         "80.00"},
        {"mid-edit tap", [](AccountTest* t) { setText(t->field(), "75.5"); }, "75.50"},
        {"0.01", [](AccountTest* t) { setText(t->field(), "0.01"); }, "0.01"},
        {"emptied",
         [](AccountTest* t) {
             setText(t->field(), "3");
             setText(t->field(), "");
         },
         ""},
        {"0", [](AccountTest* t) { setText(t->field(), "0"); }, ""},
        {"-5", [](AccountTest* t) { setText(t->field(), "-5"); }, ""},
        {"12.345", [](AccountTest* t) { setText(t->field(), "12.345"); }, ""},
        {"1e9", [](AccountTest* t) { setText(t->field(), "1e9"); }, ""},
        {"abc", [](AccountTest* t) { setText(t->field(), "abc"); }, ""},
    };
    for (const Case& c : cases) {
        // Both buttons must treat the same text alike. Each pass opens a new screen, so nothing
        // typed or emptied before has an effect.
        for (const char* cmd : {"20003", "20007"}) {
            SCOPED_TRACE(std::string(c.name) + " " + cmd);
            fake.queueCmd("20007", cardOrder("T-" + QString(c.name)));
            open();
            clearToasts();
            c.fill(this);
            const int sent = int(fake.commands(cmd).size());
            ASSERT_TRUE(click(QString(cmd) == "20003" ? payBut() : cardBut()));
            // A refused tap sends nothing that could be waited for, so both outcomes get the same
            // fixed time.
            processEvents(100);
            settle();
            if (c.fee.isEmpty()) {
                EXPECT_EQ(fake.commands(cmd).size(), sent) << "nothing sent";
                EXPECT_EQ(toasts(), QStringList{"请输入正确的充值金额"});
                // The name of a refused row is also the text it types, except for "emptied".
                // Renaming such a row breaks this check.
                EXPECT_EQ(field()->text(), QString(c.name) == "emptied" ? QString() : QString(c.name))
                    << "the text stays";
                continue;
            }
            // Stops the test here if no order went out, since lastFee() reads the last one.
            ASSERT_EQ(fake.commands(cmd).size(), sent + 1);
            EXPECT_EQ(lastFee(cmd), c.fee);
            EXPECT_TRUE(toasts().isEmpty());
        }
    }
    const QJsonObject wallet = fake.commands("20003").last().json;
    EXPECT_EQ(wallet["memberId"].toString(), "M100");
    EXPECT_EQ(wallet["memberSysId"].toString(), "S200");
    EXPECT_EQ(wallet["type"].toString(), "1");
    // A missing key would read as an empty string too, so its presence is checked separately.
    EXPECT_TRUE(wallet.contains("appId") && wallet["appId"].toString().isEmpty());
    EXPECT_TRUE(wallet.contains("appenv") && wallet["appenv"].toString().isEmpty());
    const QJsonObject card = fake.commands("20007").last().json;
    // The keys of a JSON object come sorted, so the expected list is in alphabetical order
    // whatever the order of sending.
    EXPECT_EQ(QStringList(card.keys()), (QStringList{"cmd", "totalFee", "type"})) << "no member key";
}

// One screen serves all rows, so each pick also has to replace the amount of the pick before it.
TEST_F(AccountTest, AnAmountPickedFromTheListFillsTheFieldAndIsWhatIsOrdered) {
    fake.answerCmd("20003", walletOrder("1"));
    open();
    const struct {
        int row;
        const char* shown;
        const char* fee;
    } cases[] = {
        {0, "50", "50.00"},
        {3, "300", "300.00"},
        {6, "600", "600.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(click(byName<Button>("but", account)));
        processEvents(50);
        auto* list = qobject_cast<KVRTopUpListTableViewController*>(nav->topViewController());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->shownTitle(), "金额选择");
        TableView* table = list->tableView();
        ASSERT_TRUE(waitUntil([&] { return table->numberOfRows(0) == 7; }));
        // The row has to be in view before its cell can be tapped, and the last ones may lie below
        // the edge.
        table->scrollToRow({0, c.row}, TableView::ScrollPosition::Top);
        TableViewCell* cell = table->cellForRow({0, c.row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), QString(c.shown) + " 元");
        ASSERT_TRUE(click(cell));
        // The stack must return to the same screen object, not to a new one that would have lost
        // its state.
        ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == account; })) << "the list pops";
        // The list shows "300 元" but the field gets the bare number, which the order then sends as
        // 300.00.
        EXPECT_EQ(field()->text(), c.shown);
        pay(payBut(), "20003");
        EXPECT_EQ(lastFee("20003"), c.fee);
    }
}

// An order ends in an opened page or in a toast, never in both. The toast tells a refusal by the
// service, in the service's own words, from an answer without a usable order and from a page that
// could not be opened.
TEST_F(AccountTest, OrdersOpenTheirCheckoutPagesOrSayWhyNot) {
    struct Case {
        const char* name;
        const char* cmd;
        Reply answer;
        QString setting; // the checkout address configured
        QStringList toasts;
        int pagesOpened;
        // Other than 0 means that the desktop could not open the page. The order then counts as
        // not opened, although the service had accepted it.
        int openerExit = 0; // the desktop's answer to the page
    };
    const QList<Case> cases = {
        {"wallet", "20003", walletOrder("W1"), "", {}, 1},
        {"card", "20007", cardOrder("T1"), "", {}, 1},
        {"empty payInfo", "20003", Reply::ok(QJsonObject{{"payInfo", ""}}), "", {"订单生成失败"}, 0},
        {"payInfo without a number",
         "20003",
         Reply::ok(QJsonObject{{"payInfo", "totalFee=50.00"}}),
         "",
         {"订单生成失败"},
         0},
        {"empty tn", "20007", Reply::ok(QJsonObject{{"tn", ""}}), "", {"订单生成失败"}, 0},
        {"no data", "20007", Reply::ok(), "", {"订单生成失败"}, 0},
        {"wallet failure", "20003", Reply::fail("账户异常"), "", {"账户异常"}, 0},
        {"card failure", "20007", Reply::fail("通道维护"), "", {"通道维护"}, 0},
        {"page not http", "20003", walletOrder("W2"), "file:///tmp/pay.html", {"无法打开支付页面"}, 0},
        {"card page not http", "20007", cardOrder("T2"), "javascript:alert(1)", {"无法打开支付页面"}, 0},
        {"no browser for the wallet page", "20003", walletOrder("W3"), "", {"无法打开支付页面"}, 0, 3},
        {"browser failed on the card page", "20007", cardOrder("T3"), "", {"无法打开支付页面"}, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each way of paying has a checkout address of its own, so the key follows the command.
        Settings::setOverride(QString(c.cmd) == "20003" ? WalletPayment::CheckoutUrlKey : CardPayment::CheckoutUrlKey,
                              c.setting);
        // Set before the tap, because the opener gives its answer while pay() runs.
        pages.answerWith(c.openerExit);
        fake.queueCmd(c.cmd, c.answer);
        pages.clear();
        open();
        clearToasts();
        // Rows before this one may have left checkouts waiting, so the count is compared with its
        // value before the tap and not with zero. It may fall in the meantime but must not rise.
        const int checkouts = WalletPayment::pendingCount() + CardPayment::pendingCount();
        pay(QString(c.cmd) == "20003" ? payBut() : cardBut(), c.cmd);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(pages.taken().size(), c.pagesOpened);
        // The screen is new in each row, so its own count starts from nothing.
        EXPECT_EQ(account->pendingOrders(), c.pagesOpened) << "only an opened page leaves an order pending";
        if (c.pagesOpened == 0)
            EXPECT_LE(WalletPayment::pendingCount() + CardPayment::pendingCount(), checkouts) << "nor a checkout";
        // However the order ended, the member has to be able to try again.
        EXPECT_TRUE(payBut()->isEnabled());
        EXPECT_TRUE(cardBut()->isEnabled());
    }
}

// The payInfo holds '&', '=', '+', '/' and '%', which would each change the query if put in raw.
// It has to come out of the address exactly as the service sent it.
TEST_F(AccountTest, CheckoutAddressCarriesTheOrderEncoded) {
    const QString payInfo = "orderNo=20261217000001&totalFee=50.00&sign=a+b/c%d=";
    fake.queueCmd("20003", Reply::ok(QJsonObject{{"payInfo", payInfo}}));
    fake.queueCmd("20007", cardOrder("20261217000002"));
    open();
    pay(payBut(), "20003");
    pay(cardBut(), "20007");
    ASSERT_EQ(pages.taken().size(), 2);
    const QUrl wallet = pages.taken().at(0);
    EXPECT_EQ(wallet.toString(QUrl::RemoveQuery), fake.baseUrl() + "pay/wallet");
    const QUrlQuery wq(wallet);
    EXPECT_EQ(wq.queryItemValue("payInfo", QUrl::FullyDecoded), payInfo);
    // Only payInfo and returnUrl. Were the two '&' inside payInfo not encoded, its parts would
    // show up here as further items.
    EXPECT_EQ(wq.queryItems().size(), 2) << wallet.toString().toStdString();
    // The page's server reads '+' as a blank: it travels encoded.
    EXPECT_TRUE(wallet.toEncoded().contains("a%2Bb")) << wallet.toEncoded().toStdString();
    const QUrl card = pages.taken().at(1);
    EXPECT_EQ(card.toString(QUrl::RemoveQuery), fake.baseUrl() + "pay/card");
    EXPECT_EQ(QUrlQuery(card).queryItemValue("tn"), "20261217000002");
    EXPECT_EQ(QUrlQuery(card).queryItemValue("mode"), "00");
    // Each checkout's call-back address carries its own 128-bit value.
    const QRegularExpression walletBack("^tarvelion://safepay/\\?state=[0-9a-f]{32}$");
    const QRegularExpression cardBack("^tarvelion://cardpay/\\?state=[0-9a-f]{32}$");
    EXPECT_TRUE(walletBack.match(returnAddress(0)).hasMatch()) << returnAddress(0).toStdString();
    EXPECT_TRUE(cardBack.match(returnAddress(1)).hasMatch()) << returnAddress(1).toStdString();
    // With one value for both, the result of one checkout could be used for the other.
    EXPECT_NE(QUrlQuery(QUrl(returnAddress(0))).queryItemValue("state"),
              QUrlQuery(QUrl(returnAddress(1))).queryItemValue("state"));

    // A configured page keeps its own query.
    Settings::setOverride(WalletPayment::CheckoutUrlKey, fake.baseUrl() + "checkout?lang=zh");
    fake.queueCmd("20003", walletOrder("9"));
    pay(payBut(), "20003");
    ASSERT_EQ(pages.taken().size(), 3);
    const QUrlQuery configured(pages.taken().at(2));
    EXPECT_EQ(configured.queryItemValue("lang"), "zh");
    EXPECT_EQ(configured.queryItemValue("payInfo", QUrl::FullyDecoded), "orderNo=9&totalFee=50.00&sign=abc");
}

// The held answer keeps the order under way. Both buttons are off during that time, so neither a
// second tap nor the other way of paying can start another order; the answer turns them on again.
TEST_F(AccountTest, PayButtonsAreDisabledWhileAnOrderIsOpened) {
    fake.queueCmd("20003", walletOrder("W1").held("order"));
    open();
    ASSERT_TRUE(click(payBut()));
    ASSERT_TRUE(waitForCommand("20003"));
    EXPECT_FALSE(payBut()->isEnabled());
    EXPECT_FALSE(cardBut()->isEnabled());
    fake.release("order");
    settle();
    EXPECT_TRUE(payBut()->isEnabled());
    EXPECT_TRUE(cardBut()->isEnabled());
}

// Two orders are pending, and a link counts only if its state value, its host and its order number
// belong together. The first result for an order settles it, even a cancelled one, so a "paid"
// that follows changes nothing. An ignored link settles nothing, and the real result after it
// still counts.
TEST_F(AccountTest, ResultsCountOnlyForPendingOrdersAndOnce) {
    struct Case {
        const char* name;
        // Handed back after a 50.00 wallet order N1 and a 100.00 card order T1; {W} and {C}
        // stand for the call-back addresses (with their values) the two checkout pages got.
        QStringList links;
        QStringList toasts;
        QString availableBeforeReread; // empty: no credit, no re-read
        // Of the two orders: 1 when a result was accepted, 2 when the links were ignored.
        int pendingAfter;
    };
    const QString zeros = "tarvelion://safepay/?state=00000000000000000000000000000000";
    // A paid wallet order credits 123.45 + 50.00 = 173.45 and a paid card order 123.45 + 100.00 =
    // 223.45. Repeating the link must not credit it twice.
    const QList<Case> cases = {
        {"wallet paid", {"{W}&resultStatus=9000&orderNo=N1"}, {"支付成功"}, "可用余额：173.45 元", 1},
        {"wallet cancelled", {"{W}&resultStatus=6001&orderNo=N1"}, {"支付失败"}, "", 1},
        {"wallet repeated",
         {"{W}&resultStatus=9000&orderNo=N1", "{W}&resultStatus=9000&orderNo=N1"},
         {"支付成功"},
         "可用余额：173.45 元",
         1},
        {"cancel, then paid",
         {"{W}&resultStatus=6001&orderNo=N1", "{W}&resultStatus=9000&orderNo=N1"},
         {"支付失败"},
         "",
         1},
        {"unknown order", {"{W}&resultStatus=9000&orderNo=N9"}, {}, "", 2},
        {"no status", {"{W}&orderNo=N1"}, {}, "", 2},
        {"authorisation", {"tarvelion://platformapi/?resultStatus=9000&orderNo=N1"}, {}, "", 2},
        {"wallet forged without a value", {"tarvelion://safepay/?resultStatus=9000&orderNo=N1"}, {}, "", 2},
        {"wallet forged with a wrong value", {zeros + "&resultStatus=9000&orderNo=N1"}, {}, "", 2},
        {"wallet value of the card", {"{C}&resultStatus=9000&orderNo=N1"}, {}, "", 2},
        {"forged, then the real result",
         {"tarvelion://safepay/?resultStatus=9000&orderNo=N1", "{W}&resultStatus=6001&orderNo=N1"},
         {"支付失败"},
         "",
         1},
        {"card paid", {"{C}&tn=T1&result=success"}, {"付款成功"}, "可用余额：223.45 元", 1},
        {"card failed", {"{C}&tn=T1&result=fail"}, {"付款失败"}, "", 1},
        {"card cancelled", {"{C}&tn=T1&result=cancel"}, {"付款失败"}, "", 1},
        {"card repeated",
         {"{C}&tn=T1&result=success", "{C}&tn=T1&result=success"},
         {"付款成功"},
         "可用余额：223.45 元",
         1},
        {"other tn", {"{C}&tn=T9&result=success"}, {}, "", 2},
        {"card forged without a value", {"tarvelion://cardpay/?tn=T1&result=success"}, {}, "", 2},
        {"card value of the wallet", {"{W}&tn=T1&result=success"}, {}, "", 2},
        {"card forged, then the real result",
         {"tarvelion://cardpay/?tn=T1&result=success", "{C}&tn=T1&result=success"},
         {"付款成功"},
         "可用余额：223.45 元",
         1},
        {"card result as wallet", {"{C}&resultStatus=9000&orderNo=T1"}, {}, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.queueCmd("20003", walletOrder("N1"));
        fake.queueCmd("20007", cardOrder("T1"));
        // Makes the wallet's page index 0 and the card's index 1 in each row.
        pages.clear();
        open();
        // The field is untouched, so this orders 50.00; the card order after it takes the 100
        // typed in between.
        pay(payBut(), "20003");
        setText(field(), "100");
        pay(cardBut(), "20007");
        // The field changed after the wallet order: its result still credits 50.00.
        setText(field(), "7");
        clearToasts();
        const int reads = int(fake.commands("20002").size());
        // Held back so that the credit made on the screen can be seen before the service's figure
        // replaces it. The figure fits no sum of the orders, so the two cannot be confused.
        fake.queueCmd("20002", balanceAnswer("999.99").held("reread"));
        const QString walletBack = returnAddress(0), cardBack = returnAddress(1);
        ASSERT_FALSE(walletBack.isEmpty());
        ASSERT_FALSE(cardBack.isEmpty());
        // A value names its own host: the card's value on a wallet link, and the other way round.
        const QString cardValueOnWallet = "tarvelion://safepay/?" + QUrl(cardBack).query();
        const QString walletValueOnCard = "tarvelion://cardpay/?" + QUrl(walletBack).query();
        // Taken by value, since the places in it are filled in below.
        for (QString link : c.links) {
            // The tn decides which host the link is for. In "{C}&resultStatus=9000&orderNo=N1"
            // there is none, so {C} becomes the wallet's host with the card's value, which must be
            // ignored.
            const bool card = link.contains("tn=T");
            link.replace("{W}", card ? walletValueOnCard : walletBack);
            link.replace("{C}", card ? cardBack : cardValueOnWallet);
            result(link);
        }
        EXPECT_EQ(account->pendingOrders(), c.pendingAfter);
        EXPECT_EQ(toasts(), c.toasts);
        if (c.availableBeforeReread.isEmpty()) {
            EXPECT_EQ(fake.commands("20002").size(), reads) << "no re-read";
            EXPECT_EQ(available(), "可用余额：123.45 元");
            // The held balance was not asked for. Left in the queue, it would go to the open() of
            // the next row and keep that screen loading, so the queue is emptied and the standing
            // balance set again.
            fake.clearScripts();
            fake.answerCmd("20002", balanceAnswer("123.45"));
            continue;
        }
        ASSERT_TRUE(waitForCommand("20002", reads + 1));
        // The wait above is content with at least one request; this rules out a second.
        EXPECT_EQ(fake.commands("20002").size(), reads + 1) << "one re-read";
        EXPECT_EQ(available(), c.availableBeforeReread) << "the order's own amount";
        // Exactly one answer was being held, the one to the re-read.
        EXPECT_EQ(fake.release("reread"), 1);
        settle();
        EXPECT_EQ(available(), "可用余额：999.99 元") << "then the server's balance";
        // The deposit is added again: 999.99 + 100.00.
        EXPECT_EQ(total(), "1099.99 元");
    }
}

// The link carries the right value and tn, so only the screen's leaving can be why there is no
// toast and no balance request.
TEST_F(AccountTest, AResultAfterTheScreenLeftTouchesNothing) {
    fake.queueCmd("20007", cardOrder("T1"));
    open();
    pay(cardBut(), "20007");
    const int reads = int(fake.commands("20002").size());
    nav->popViewController(false);
    processEvents(50);
    clearToasts();
    result(returnAddress(0) + "&tn=T1&result=success");
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(fake.commands("20002").size(), reads);
}

// The order is sent, then the screen goes before the answer comes. A refusal is still told to the
// member, but an accepted order opens no page.
TEST_F(AccountTest, OrderAnswersAfterTheScreenLeftOnlyToastARefusal) {
    struct Case {
        const char* name;
        const char* cmd;
        Reply answer;
        QStringList toasts;
    };
    const QList<Case> cases = {
        {"refused", "20003", Reply::fail("账户异常"), {"账户异常"}},
        {"accepted", "20007", cardOrder("T9"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is const, so a copy of its answer is held.
        fake.queueCmd(c.cmd, Reply(c.answer).held("order"));
        open();
        const int sent = int(fake.commands(c.cmd).size());
        ASSERT_TRUE(click(QString(c.cmd) == "20003" ? payBut() : cardBut()));
        ASSERT_TRUE(waitForCommand(c.cmd, sent + 1));
        // Becomes null when the screen is destroyed. Waiting for that makes sure that the answer
        // arrives after the screen is gone and not merely off the stack.
        QPointer<KVRAccountViewController> gone = account;
        nav->popViewController(false);
        ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
        // Toasts and pages are cleared before the release, so what is found below comes from the
        // late answer alone.
        clearToasts();
        pages.clear();
        fake.release("order");
        processEvents(100);
        settle();
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_TRUE(pages.taken().isEmpty()) << "no checkout opens for a screen that is gone";
    }
}

} // namespace
