// kvr-server: the balance, top-up orders with their checkout pages, and vouchers.
//
// 20003 and 20007 open a numbered order for totalFee; its checkout page (pay/wallet?payInfo=…,
// pay/card?tn=…, each with the client's returnUrl) shows the amount with "支付" and "取消". 支付
// credits the member once and redirects to returnUrl with the result added; 取消 redirects with
// the cancel result. returnUrl must be the client's own call-back address for that page
// (tarvelion://safepay/ or tarvelion://cardpay/, with at most its state), so the page never
// sends a browser anywhere else.
#include "tools/server/ProtocolServer.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>
#include <optional>

namespace kvr::server {

namespace {

// An inclusive bound: feeCents() refuses amounts above it, so 5000.00 passes and 5000.01 does not.
// Limits and sums are compared in whole cents because a double cannot hold most decimal fractions
// exactly.
constexpr qint64 kMaxTopUpCents = 500000; // 5000.00 yuan
const QString kBadFee = QStringLiteral("充值金额不正确");

// Rounds instead of truncating: 19.99 * 100 comes out just under 1999 as a double, and a plain
// cast would lose a cent.
qint64 centsOf(double yuan) {
    return qint64(std::llround(yuan * 100));
}

// The cents are padded to two digits: 1205 gives "12.05" and 550 gives "5.50". Signatures are made
// over this exact form, so changing it changes the signed text too.
QString yuanText(qint64 cents) {
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// totalFee: digits with at most two decimals, above 0, at most 5000.00.
std::optional<qint64> feeCents(const QString& text) {
    // Seven integer digits at most, so the multiplication by 100 below cannot overflow. The
    // fraction is optional, but a bare point such as "5." does not match.
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,7})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Pads the fraction to two digits: "5.5" captures "5", which becomes "500" and is cut to "50",
    // giving 550 cents. Without a fraction the result is "00".
    const QString fraction = (m.captured(2) + QStringLiteral("00")).left(2);
    const qint64 cents = m.captured(1).toLongLong() * 100 + fraction.toLongLong();
    // "0" and "0.00" match the pattern, so zero has to be refused here.
    if (cents <= 0 || cents > kMaxTopUpCents)
        return std::nullopt;
    return cents;
}

// The title is escaped here, but body goes in as markup, so callers must escape what they put into
// it. Passing both to one arg() call replaces them in a single pass: a "%1" inside the body stays
// as it is.
QByteArray page(const QString& title, const QString& body) {
    return (QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title>"
                           "<style>body{font-family:sans-serif;text-align:center;margin:3em 1em}"
                           ".fee{font-size:2.5em;color:#1eaa37}button{font-size:1.2em;margin:.5em;padding:.4em 2em}"
                           "</style></head>\n<body><h1>%1</h1>%2</body></html>\n")
                .arg(title.toHtmlEscaped(), body))
        .toUtf8();
}

HttpAnswer htmlAnswer(int status, const QString& title, const QString& body) {
    return HttpAnswer{status, "text/html; charset=utf-8", page(title, body), {}};
}

// 303 makes the browser fetch the link with GET after the form's POST. The page repeats the link
// for a client that does not follow it; it is escaped there because the link contains "&" once a
// result has joined a state.
HttpAnswer redirect(const QString& link) {
    return HttpAnswer{303, "text/html; charset=utf-8",
                      page(QStringLiteral("返回应用"),
                           QStringLiteral("<p><a href=\"%1\">返回应用</a></p>").arg(link.toHtmlEscaped())),
                      QUrl(link).toEncoded()};
}

// The checkout form posts its values back as hidden inputs, so a POST is read from the form alone
// and its query is ignored. A missing key gives an empty string.
QString field(const http::Request& rq, const QString& key) {
    return rq.method == "POST" ? rq.form.value(key) : rq.query.value(key);
}

// The call-back address is followed as given, state included, so it is checked in full.
bool isReturnAddress(const QString& address, bool card) {
    // \z matches at the very end, where $ would also accept a trailing line break. The state is
    // optional, but when given it needs 1 to 64 characters of the listed set.
    static const QRegularExpression re(
        QStringLiteral("^tarvelion://(safepay|cardpay)/(?:\\?state=[0-9A-Za-z_-]{1,64})?\\z"));
    const QRegularExpressionMatch m = re.match(address);
    // The address must also belong to the kind of page: a cardpay address is refused on the wallet
    // page and the reverse.
    return m.hasMatch() && m.captured(1) == (card ? QLatin1String("cardpay") : QLatin1String("safepay"));
}

// The result joins the call-back address's own query.
QString withResult(const QString& address, const QString& result) {
    return address + (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + result;
}

} // namespace

void ProtocolServer::loadPayments(Member& m, const QJsonObject& entry) {
    // Numbers or texts: sample files write money either way.
    m.balance = valueText(entry.value(QStringLiteral("balance"))).toDouble();
    m.deposit = valueText(entry.value(QStringLiteral("deposit"))).toDouble();
    // Kept as raw JSON and handed back unchanged by cmdVouchers(). A missing or non-array value
    // gives an empty list.
    m.vouchers = entry.value(QStringLiteral("vouchers")).toArray();
}

Reply ProtocolServer::cmdAccount(Call& c) {
    return Reply::ok(QJsonObject{
        {QStringLiteral("member"), QJsonObject{{QStringLiteral("amount"), yuanText(centsOf(c.member->balance))},
                                               {QStringLiteral("deposit"), yuanText(centsOf(c.member->deposit))}}}});
}

// Hashes the key followed by the order text and keeps the first 32 of the 64 hex digits.
// cmdWalletOrder() signs with this and checkoutPage() recomputes it, so both must pass the fee in
// the same spelling: "5.00" and "5" give different signatures.
QString ProtocolServer::orderSign(const QString& orderNo, const QString& totalFee) const {
    const QByteArray text = QStringLiteral("orderNo=%1&totalFee=%2").arg(orderNo, totalFee).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(signKey_ + text, QCryptographicHash::Sha256).toHex().left(32));
}

// Sets *order only on success; callers start with a null pointer and take null as failure. The
// pointer leads into orders_, so they use it at once and do not keep it.
Reply ProtocolServer::openTopUpOrder(Call& c, bool card, TopUpOrder** order) {
    const std::optional<qint64> cents = feeCents(c.param(QStringLiteral("totalFee")));
    if (!cents)
        return Reply::fail(kBadFee);
    // The key is made with the first order of either kind and then reused, since a new one would
    // invalidate payInfo already handed out. The array is sized first because the generator writes
    // four 32-bit values straight into its 16 bytes.
    if (signKey_.isEmpty()) {
        signKey_.resize(16);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(signKey_.data()), 4);
    }
    TopUpOrder o;
    // Eight date digits, then the counter padded to at least six: order 12 ends in "000012".
    o.number = QStringLiteral("%1%2")
                   .arg(now().toString(QStringLiteral("yyyyMMdd")))
                   .arg(nextOrder_++, 6, 10, QLatin1Char('0'));
    // The id is stored, not a pointer; the member is looked up again when the order is paid.
    o.memberSysId = c.member->sysId();
    o.cents = *cents;
    o.card = card;
    *order = &orders_.insert(o.number, o).value();
    return Reply::ok();
}

Reply ProtocolServer::cmdWalletOrder(Call& c) {
    TopUpOrder* o = nullptr;
    Reply r = openTopUpOrder(c, false, &o);
    if (!o)
        return r;
    // Formatted from the parsed cents, not copied from the request: a totalFee of "5" is signed
    // and sent as "5.00".
    const QString fee = yuanText(o->cents);
    const QString payInfo =
        QStringLiteral("orderNo=%1&totalFee=%2&sign=%3").arg(o->number, fee, orderSign(o->number, fee));
    return Reply::ok(QJsonObject{{QStringLiteral("payInfo"), payInfo}});
}

Reply ProtocolServer::cmdCardOrder(Call& c) {
    TopUpOrder* o = nullptr;
    Reply r = openTopUpOrder(c, true, &o);
    if (!o)
        return r;
    // A card order carries no signature: the checkout page finds it by its number alone.
    return Reply::ok(QJsonObject{{QStringLiteral("tn"), o->number}});
}

Reply ProtocolServer::cmdVouchers(Call& c) {
    // The request must name the session's own member, so one member cannot list another's
    // vouchers.
    if (c.param(QStringLiteral("memberID")) != c.member->text(QStringLiteral("memberId")))
        return Reply::fail(QStringLiteral("会员不存在"));
    return Reply::ok(QJsonObject{{QStringLiteral("list"), c.member->vouchers}});
}

HttpAnswer ProtocolServer::pathWalletCheckout(const http::Request& rq, QString* note) {
    return checkoutPage(rq, false, note);
}

HttpAnswer ProtocolServer::pathCardCheckout(const http::Request& rq, QString* note) {
    return checkoutPage(rq, true, note);
}

// Shows the order when no action is posted, and settles it when one is. Both paths repeat the same
// checks on order and address, since the form sends everything again.
HttpAnswer ProtocolServer::checkoutPage(const http::Request& rq, bool card, QString* note) {
    const QString title = card ? QStringLiteral("银联支付") : QStringLiteral("支付宝支付");
    // Which order: the card's tn, or the wallet's signed payInfo.
    QString number = field(rq, QStringLiteral("tn"));
    // Kept as received, because the form below has to send the same text back for the signature to
    // match again.
    const QString payInfo = field(rq, QStringLiteral("payInfo"));
    if (!card) {
        const QUrlQuery info(payInfo);
        number = info.queryItemValue(QStringLiteral("orderNo"));
        const QString fee = info.queryItemValue(QStringLiteral("totalFee"));
        // No key means no order has been opened yet, so no payInfo can be valid. A cleared number
        // ends in the same 404 as an unknown order.
        if (signKey_.isEmpty() || info.queryItemValue(QStringLiteral("sign")) != orderSign(number, fee))
            number.clear();
    }
    const QString returnUrl = field(rq, QStringLiteral("returnUrl"));
    if (!isReturnAddress(returnUrl, card)) {
        *note = QStringLiteral("checkout refused: not the client's call-back address");
        return htmlAnswer(400, title, QStringLiteral("<p>返回地址无效</p>"));
    }

    const auto it = orders_.find(number);
    // The kind is compared as well, so a wallet order's number given as tn does not open it on the
    // card page without its signature.
    if (number.isEmpty() || it == orders_.end() || it->card != card) {
        *note = QStringLiteral("checkout: no such order");
        return htmlAnswer(404, title, QStringLiteral("<p>订单无效</p>"));
    }
    // A reference, so the state set below is stored in orders_.
    TopUpOrder& o = *it;
    const QString fee = yuanText(o.cents);
    // Taken from a POST form only: opening or reloading a link with an action in its query just
    // shows the page.
    const QString action = rq.method == "POST" ? rq.form.value(QStringLiteral("action")) : QString();
    if (action.isEmpty()) {
        *note = QStringLiteral("checkout page %1 %2").arg(o.number, fee);
        const QString hidden =
            card ? QStringLiteral("<input type=\"hidden\" name=\"tn\" value=\"%1\">").arg(o.number)
                 : QStringLiteral("<input type=\"hidden\" name=\"payInfo\" value=\"%1\">").arg(payInfo.toHtmlEscaped());
        // A settled order still shows its page and buttons, with this line added; pressing one
        // then gets the 409 below.
        const QString state = o.state == TopUpOrder::Paid        ? QStringLiteral("<p>该订单已支付</p>")
                              : o.state == TopUpOrder::Cancelled ? QStringLiteral("<p>该订单已取消</p>")
                                                                 : QString();
        return htmlAnswer(200, title,
                          QStringLiteral("<p>订单号 %1</p><p class=\"fee\">¥ %2</p>%3"
                                         "<form method=\"post\">%4"
                                         "<button name=\"action\" value=\"pay\">支付</button>"
                                         "<button name=\"action\" value=\"cancel\">取消</button></form>")
                              .arg(o.number, fee, state,
                                   hidden
                                       + QStringLiteral("<input type=\"hidden\" name=\"returnUrl\" value=\"%1\">")
                                             .arg(returnUrl.toHtmlEscaped())));
    }
    // This is what credits an order once: a second press of the button finds it Paid and changes
    // nothing.
    if (o.state != TopUpOrder::Pending) {
        *note = QStringLiteral("checkout %1 refused: closed").arg(o.number);
        return htmlAnswer(409, title,
                          o.state == TopUpOrder::Paid ? QStringLiteral("<p>该订单已支付</p>")
                                                      : QStringLiteral("<p>该订单已取消</p>"));
    }
    const bool pay = action == QLatin1String("pay");
    // An unknown action leaves the order Pending, so it can still be paid or cancelled.
    if (!pay && action != QLatin1String("cancel"))
        return htmlAnswer(400, title, QStringLiteral("<p>未知操作</p>"));
    if (pay) {
        const auto m = memberBySysId(o.memberSysId);
        if (!m)
            return htmlAnswer(404, title, QStringLiteral("<p>会员不存在</p>"));
        // Added in cents and then converted back, so rounding errors do not build up: 19.99 plus
        // 500 cents is 1999 + 500 = 2499, stored as 24.99. The order is marked Paid only after
        // this; a missing member leaves it Pending.
        m->balance = double(centsOf(m->balance) + o.cents) / 100.0;
        o.state = TopUpOrder::Paid;
    } else {
        o.state = TopUpOrder::Cancelled;
    }
    *note = QStringLiteral("checkout %1 %2 %3")
                .arg(o.number, fee, pay ? QStringLiteral("paid") : QStringLiteral("cancelled"));
    // Each kind has its own result fields: the card page returns tn with success or cancel, the
    // wallet page resultStatus 9000 or 6001 with orderNo.
    if (card)
        return redirect(
            withResult(returnUrl, QStringLiteral("tn=%1&result=%2")
                                      .arg(o.number, pay ? QStringLiteral("success") : QStringLiteral("cancel"))));
    return redirect(withResult(returnUrl, QStringLiteral("resultStatus=%1&orderNo=%2")
                                              .arg(pay ? QStringLiteral("9000") : QStringLiteral("6001"), o.number)));
}

} // namespace kvr::server
