/*
 * Sends the application's requests to the server and turns the answers into completion calls or
 * session events. A request passes through postForm and watch, which deliver one Transfer; its
 * body is read into a normalised Answer, and handleAnswer decides by the state who hears of it.
 * Uploads and the head photo share watch but judge their answers themselves. A login stores the
 * session that getPkCode reads for later requests, so the session must begin before they are sent.
 * The transfers belong to one network manager, which is closed when the application quits.
 */
#include "app/core/DataService.h"

#include "app/core/AnswerReader.h"
#include "app/core/AppDelegate.h"
#include "app/core/Numbers.h"
#include "platform/ActivityOverlay.h"
#include "platform/Application.h"
#include "platform/DMCAlertCenter.h"
#include "platform/Device.h"
#include "platform/KeychainItem.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/ReplyLimits.h"
#include "platform/Settings.h"
#include "platform/Speech.h"
#include "platform/UserDefaults.h"
#include "platform/Widgets.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kvr {

namespace {

// The shared network manager lives until the application is about to quit;
// then the transfers still running are aborted without running their
// completions (their screens are going away) and the manager is destroyed
// while the application object still exists.
bool g_networkClosed = false;

// The flag is raised before the aborts because abort() emits finished at once, and the handler in
// watch must already see it to skip the completion.
void closeNetwork(QNetworkAccessManager* nam) {
    g_networkClosed = true;
    for (QNetworkReply* reply : nam->findChildren<QNetworkReply*>())
        reply->abort();
    delete nam;
}

// The manager is created on the first call, so the application object must exist by then. After
// the close the static still holds the old address; the flag makes this return null instead, and
// callers have to check for it.
QNetworkAccessManager* network() {
    static QNetworkAccessManager* nam = [] {
        auto* m = new QNetworkAccessManager(QCoreApplication::instance());
        // A redirect to another host would carry the form (the login's password) there.
        m->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m, [m] { closeNetwork(m); });
        return m;
    }();
    return g_networkClosed ? nullptr : nam;
}

const QString kNetworkError = QStringLiteral("网络错误");

// Holds a msg and no state, so code that reads the state with integerValue gets 0, the same as for
// a failure the server reports.
Answer networkErrorAnswer() {
    return Answer{{QStringLiteral("msg"), kNetworkError}};
}

// Form encoding that keeps '+', '&' and '=' inside values intact.
QByteArray formEncode(const QList<QPair<QString, QString>>& fields) {
    QByteArray out;
    for (const auto& [k, v] : fields) {
        if (!out.isEmpty())
            out += '&';
        // Name and value are encoded separately, so the only bare '&' and '=' left are separators:
        // the value "a+b&c" goes out as "a%2Bb%26c", and its '+' cannot be read as a space.
        out += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
    }
    return out;
}

// Compares the media type alone, so "text/html; charset=utf-8" counts as "text/html". A reply that
// names no type passes. The head-photo download goes through this check too, which is why a
// picture type stands among the text ones.
bool acceptableContentType(QNetworkReply* reply) {
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader)
                             .toString()
                             .section(QLatin1Char(';'), 0, 0)
                             .trimmed()
                             .toLower();
    if (type.isEmpty())
        return true;
    static const QStringList accepted = {QStringLiteral("application/json"), QStringLiteral("text/json"),
                                         QStringLiteral("text/javascript"), QStringLiteral("text/html"),
                                         QStringLiteral("image/jpeg")};
    return accepted.contains(type);
}

bool transportFailed(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError)
        return true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means the reply carries no HTTP status; the error check above is then the only
    // one besides the content type.
    if (status != 0 && (status < 200 || status > 299))
        return true;
    return !acceptableContentType(reply);
}

// How a transfer ended: the body read, or why there is none.
struct Transfer {
    // Decides which of the other two is filled: error when true, body when false.
    bool failed = false;
    QString error;
    QByteArray body;
};
using TransferDone = std::function<void(const Transfer&)>;

// Watches one reply: its time-out for the whole transfer, the answer-size
// cap while the body arrives, and the end. `done` runs once, unless the
// network is closed first.
void watch(QNetworkReply* reply, TransferDone done) {
    // This text is read only once the transfer has ended. If it is not empty the reply was refused
    // by the limits, and that reason goes before errorString, which would describe only how the
    // transfer broke off.
    const auto refused = limitReply(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, refused, done] {
        // The reply is still emitting its signal here, so it may not be deleted directly; the
        // event loop does it later, after the body has been read below.
        reply->deleteLater();
        if (g_networkClosed)
            return;
        Transfer t;
        t.failed = !refused->isEmpty() || transportFailed(reply);
        if (t.failed)
            t.error = refused->isEmpty() ? reply->errorString() : *refused;
        else
            t.body = reply->readAll();
        done(t);
    });
}

// Posts a form to the server; the head-photo download and every request share it.
void postForm(const QString& url, const QList<QPair<QString, QString>>& fields, TransferDone done) {
    QNetworkAccessManager* nam = network();
    // Once the network is closed the request is dropped and `done` is not called, in line with the
    // completions skipped in watch.
    if (!nam)
        return;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    watch(nam->post(req, formEncode(fields)), std::move(done));
}

constexpr qsizetype kLoggedAnswerBytes = 4096;

void logAnswer(const Params& parmes, const QByteArray& body, const Answer& answer) {
    // Tested first so that no body is decoded or masked while debug logging is off.
    if (!lcService().isDebugEnabled())
        return;
    const QString cmd = parmes.value(QStringLiteral("cmd")).toString();
    // Only the start of the body, as sent: a large answer is never written out again.
    QString text = maskSecrets(QString::fromUtf8(body.left(kLoggedAnswerBytes)));
    if (body.size() > kLoggedAnswerBytes)
        text += QStringLiteral("…");
    const QString msg = escapedForLog(answer.value(QStringLiteral("msg")).toString());
    qCDebug(lcService).noquote() << QStringLiteral("%1请求返回：%2-\n返回msg:%3").arg(cmd, text, msg);
    qCDebug(lcService).noquote() << QStringLiteral("返回msg：%1").arg(msg);
    qCDebug(lcService).noquote() << QStringLiteral("answer: %1 bytes").arg(body.size());
}

// The state decides who hears of the answer. -1 means the session has expired: signals go out and
// the completion is not called. 0 is a failure and 1 a success; any other number reaches the
// completion as a failure. A missing state reads as 0.
void handleAnswer(const Params& parmes, const QByteArray& body, const Answer& answer, const Completion& block) {
    ActivityOverlay::dismiss();
    logAnswer(parmes, body, answer);
    const int state = DataService::integerValue(answer.value(QStringLiteral("state")));
    AppDelegate* app = AppDelegate::shared();
    if (state == -1) {
        // Several requests can be under way when the session expires, and each of them then
        // answers -1. The counter lets the first alone ask for the alert, until beginSession sets
        // it back to 0; sessionExpired still goes out for each.
        app->alertCount += 1;
        // Cleared before the signals, because the screens answer them inside the emit and would
        // otherwise still find the old session.
        app->session()->clear();
        if (app->alertCount <= 1)
            Q_EMIT app->sessionExpiryAlertRequested(answer.value(QStringLiteral("msg")).toString());
        Q_EMIT app->sessionExpired();
        return;
    }
    if (state == 0) {
        // Unlike an expired session, this answer still reaches the completion, which runs after
        // the jump to the login screen has been carried out.
        if (answer.value(QStringLiteral("msg")).toString() == QStringLiteral("用户未登录"))
            Q_EMIT app->notLoggedInAnswered();
        if (block)
            block(false, answer);
        return;
    }
    if (block)
        block(state == 1, answer);
}

} // namespace

// Marks a request as the latest of its kind on this owner. A second begin with the same key
// overwrites the stored serial: after 7 and then 8, current() refuses 7, so a late answer to the
// older request can be told apart and dropped. The counter is shared by all owners and keys, so
// two requests do not get the same serial. Without an owner or a key nothing is stored.
quint64 RequestKeys::begin(QObject* owner, const QString& key) {
    static quint64 serial = 0;
    ++serial;
    if (owner && !key.isEmpty())
        owner->setProperty(("kvr.request." + key).toUtf8().constData(), serial);
    return serial;
}

// An owner destroyed in the meantime makes the answer stale whatever the key. With an empty key
// the owner's being alive is the whole test.
bool RequestKeys::current(const QPointer<QObject>& owner, const QString& key, quint64 serial) {
    if (!owner)
        return false;
    return key.isEmpty() || owner->property(("kvr.request." + key).toUtf8().constData()).toULongLong() == serial;
}

Command DataService::command(const char* cmd, Params keys) {
    // insert replaces an existing entry, so a "cmd" the caller put into the keys gives way to this
    // one.
    keys.insert(QStringLiteral("cmd"), QLatin1String(cmd));
    return {urlFor(ServicePath), std::move(keys)};
}

QString DataService::urlFor(const char* path) {
    return Settings::baseUrl() + QLatin1String(path);
}

// Takes the leading whole number of the value's text: "3.9" gives 3, "-1" gives -1, and a value
// without text or without leading digits gives 0. Callers rely on that 0 for fields the server
// left out.
int DataService::integerValue(const QVariant& v) {
    const QString s = v.toString();
    if (!std::isfinite(leadingNumber(s))) // "NaN", "1e999": as missing
        return 0;
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    // Read in 64 bits, stopping once past the int range, then clamp: a count
    // of 2^32 + 1 must not wrap round to 1.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    // The loop takes at most one more digit once n is near the limit, so 64 bits cannot overflow.
    // "4294967297" passes the limit with its last digit and is clamped to 2147483647. The limit
    // lies one above the largest int so that -2147483648 can still be read exactly.
    qint64 n = 0;
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9') && n <= limit; ++i)
        n = n * 10 + (s[i].unicode() - '0');
    if (negative)
        n = -n;
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

namespace {

// A value inside an object or a list: containers in turn, null the empty text,
// every other value its text.
QVariant normalisedMember(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject o = value.toObject();
        QVariantMap m;
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            m.insert(it.key(), normalisedMember(it.value()));
        return m;
    }
    case QJsonValue::Array: {
        const QJsonArray a = value.toArray();
        QVariantList l;
        l.reserve(a.size());
        for (const QJsonValue& v : a)
            l.append(normalisedMember(v));
        return l;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Uses the same number text as AnswerReader, so both ways of reading an answer give equal
        // maps.
        return AnswerReader::numberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // A null keeps its key in the map with the empty text, which differs from a key that was not
    // sent at all.
    default:
        return QString();
    }
}

} // namespace

QVariant DataService::filterNilOrNULL(const QJsonValue& value) {
    // Only an object or a list is an answer; a bare text, number or null is none.
    if (!value.isObject() && !value.isArray())
        return {};
    return normalisedMember(value);
}

// The document is null when the variant holds neither a map nor a list, so a bare text or number
// gives the empty text.
QString DataService::DataTOjsonString(const QVariant& object) {
    const QJsonDocument doc = QJsonDocument::fromVariant(object);
    if (doc.isNull())
        return {};
    return QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
}

void DataService::requestData(const QString& url, const Params& parmes, Completion block) {
    request(
        url, parmes,
        [](const QByteArray& body, Answer* answer) {
            // An empty body or a top-level list is valid to the reader, but toMap then gives an
            // empty map. Such an answer has no state, so handleAnswer reports it as a failure with
            // no msg, not as a network error.
            QVariant normalised;
            if (!AnswerReader::read(body, &normalised))
                return false;
            *answer = normalised.toMap();
            return true;
        },
        std::move(block));
}

void DataService::request(const QString& url, const Params& parmes, BodyReader read, Completion block) {
    // The heartbeat is recognised by its full address and shows no overlay, since it was not
    // started by the user. For the other requests the overlay shown here is dismissed when the
    // transfer ends, by the failure branch below or by handleAnswer.
    const QString base = Settings::baseUrl();
    if (url != base + QLatin1String(HeartPath))
        ActivityOverlay::show();
    // Without parameters the data field is still sent, as the empty text.
    const QString data = parmes.isEmpty() ? QString() : DataTOjsonString(parmes);
    qCDebug(lcService).noquote() << QStringLiteral("-data参数:-%1").arg(maskSecrets(data));
    // A login has no token of its own yet and sends the literal text "pkCode" in its place. The
    // other requests take the token held at this moment, so a later change of session does not
    // affect a form already posted.
    const QString pkCode = url == base + QLatin1String(LoginPath) ? QStringLiteral("pkCode") : getPkCode().value(0);

    postForm(url,
             {{QStringLiteral("data"), data},
              {QStringLiteral("pkCode"), pkCode},
              {QStringLiteral("version"), QLatin1String(ProtocolVersion)}},
             [parmes, read, block](const Transfer& t) {
                 // A failed transfer and an unreadable body end alike: the completion gets the
                 // network-error answer, and the session is left as it was.
                 Answer answer;
                 if (t.failed || !read(t.body, &answer)) {
                     ActivityOverlay::dismiss();
                     qCDebug(lcService).noquote()
                         << "request failed:" << (t.failed ? t.error : QStringLiteral("not JSON"));
                     if (block)
                         block(false, networkErrorAnswer());
                     return;
                 }
                 handleAnswer(parmes, t.body, answer, block);
             });
}

// The order is fixed at token, memberId, memberSysId. Callers pick by position, so swapping two
// entries would send the wrong value without any error here.
QStringList DataService::getPkCode() {
    const Session* s = Session::shared();
    return {s->token(), s->memberId(), s->memberSysId()};
}

// Numbers are already text in a normalised answer, so a code sent as 3 and one sent as "3" both
// match.
bool DataService::isDeviceBindingAnswer(const Answer& answer) {
    const QVariant data = answer.value(QStringLiteral("data"));
    return data.typeId() == QMetaType::QVariantMap
           && data.toMap().value(QStringLiteral("code")).toString() == QStringLiteral("3");
}

// The session has to begin before the head photo is fetched, because that request reads its token
// and member from the session. Resetting alertCount lets the next expiry show its alert again.
void DataService::beginSession(const Answer& loginAnswer, const QString& loginName) {
    AppDelegate* app = AppDelegate::shared();
    app->session()->begin(loginAnswer.value(QStringLiteral("data")).toMap(), loginName);
    app->alertCount = 0;
    // The cache is bypassed, since the photo kept there may belong to the member who was logged in
    // before.
    getUserHeadImage([](const QImage&) {}, true);
}

void DataService::requestLogin(const QString& name, const QString& passwd, std::function<bool()> remember,
                               Completion block) {
    const Params params{{QStringLiteral("loginID"), name},
                        {QStringLiteral("password"), passwd},
                        {QStringLiteral("deviceCode"), Device::deviceCode()}};
    requestData(urlFor(LoginPath), params, [name, passwd, remember, block](bool ok, const Answer& answer) {
        if (!ok) {
            if (block)
                block(false, answer);
            return;
        }
        // A success without a session to hold is no login: its msg is a success text.
        const QVariant data = answer.value(QStringLiteral("data"));
        if (data.typeId() != QMetaType::QVariantMap
            || data.toMap().value(QStringLiteral("pkCode")).toString().isEmpty()) {
            qCWarning(lcService) << "login answered success without a session";
            if (block)
                block(false, networkErrorAnswer());
            return;
        }
        // `remember` is asked only after a login that brought a session, so a refused password is
        // not stored. The completion comes last and finds the session already begun.
        if (remember && remember())
            KeychainItem::save(name, passwd);
        beginSession(answer, name);
        if (block)
            block(true, answer);
    });
}

void DataService::loginWithName(const QString& name, const QString& passwd, std::function<void(bool)> returnBlock) {
    requestLogin(
        name, passwd, [] { return AppDelegate::shared()->isRecordPassword; },
        [name, returnBlock](bool ok, const Answer& answer) {
            if (ok) {
                if (returnBlock)
                    returnBlock(true);
                return;
            }
            // Tested before the general failure, whose alert would otherwise show this msg.
            // returnBlock is not called on this path; the signal is the only outcome, and whoever
            // handles it carries the login on.
            if (isDeviceBindingAnswer(answer)) {
                Q_EMIT AppDelegate::shared()->deviceBindingRequested(name,
                                                                     answer.value(QStringLiteral("msg")).toString());
                return;
            }
            alertMessage(answer.value(QStringLiteral("msg")));
            if (returnBlock)
                returnBlock(false);
        });
}

// Ends the session on the server, forgets the unread count and the cached
// head photo, and shows the login screen at once (the Me tab and the
// password change both log out here).
void DataService::logout() {
    // The request takes the session's token with it before anything of the
    // member is forgotten here.
    requestData(urlFor(LogoutPath), {}, {});
    // Nothing waits for the server: the request above has an empty completion, so the member is
    // logged out here even when it fails.
    Session* session = Session::shared();
    session->setUnreadCount(0);
    session->endKeepingData();
    UserDefaults::remove(QLatin1String(UserDefaults::HeadImage));
    jumpToLogin();
}

void DataService::jumpToLogin() {
    Application::shared()->setApplicationIconBadgeNumber(0);
    Q_EMIT AppDelegate::shared()->loginScreenRequested();
}

void DataService::uploadFiles(const FileParts& files, const QString& url, Completion block) {
    ActivityOverlay::show(QStringLiteral("上传中..."));
    const QStringList triple = getPkCode();
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto addText = [multi](const QString& name, const QString& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multi->append(part);
    };
    addText(QStringLiteral("memberSysId"), triple.value(2));
    addText(QStringLiteral("pkCode"), triple.value(0));
    addText(QStringLiteral("version"), QLatin1String(ProtocolVersion));
    // The key serves as field name and as file name: "photo" gives name="photo" and
    // filename="photo.png". The part is labelled image/png without a look at the bytes.
    for (const auto& [key, bytes] : files) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%1.png\"").arg(key));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
        part.setBody(bytes);
        multi->append(part);
    }
    QNetworkAccessManager* nam = network();
    if (!nam) {
        // No reply exists yet to own the parts, so they are freed here. As in postForm, the
        // completion is not called.
        delete multi;
        return;
    }
    QNetworkReply* reply = nam->post(QNetworkRequest(QUrl(url)), multi);
    // The parts are read while the upload runs, so they must live as long as the reply; as its
    // child they are freed together with it.
    multi->setParent(reply);
    watch(reply, [block](const Transfer& t) {
        ActivityOverlay::dismiss();
        QVariant normalised;
        if (t.failed || !AnswerReader::read(t.body, &normalised)) {
            if (block)
                block(false, networkErrorAnswer());
            return;
        }
        const Answer answer = normalised.toMap();
        const int state = integerValue(answer.value(QStringLiteral("state")));
        if (state == -1)
            return;
        if (block)
            block(state == 1, answer);
    });
}

namespace {

// The head photo kept in the user defaults is read at every start: only a
// real, modest picture is worth keeping there.
constexpr qsizetype kMaxCachedPhotoBytes = 2 * 1024 * 1024;
// Applies to each side in pixels: 2048 by 2048 is kept, 2049 by 10 is not.
constexpr int kMaxCachedPhotoSide = 2048;

} // namespace

// A cached photo is handed to the block before this returns; otherwise the block runs when the
// download ends. It is not called when the download fails or is empty, and it gets a null image
// when the bytes are no picture, so it must be ready for both.
void DataService::getUserHeadImage(std::function<void(const QImage&)> block, bool isCleanCache) {
    const QString key = QLatin1String(UserDefaults::HeadImage);
    if (!isCleanCache && UserDefaults::contains(key)) {
        const QImage img = QImage::fromData(UserDefaults::value(key).toByteArray());
        if (block)
            block(img);
        return;
    }
    const QStringList triple = getPkCode();
    const QString data = DataTOjsonString(
        QVariantMap{{QStringLiteral("memberId"), triple.value(2)}, {QStringLiteral("type"), QStringLiteral("photo")}});
    // Posted directly and not through requestData, because the body is a picture and would be
    // refused as JSON.
    postForm(urlFor(DownloadPath),
             {{QStringLiteral("memberSysId"), triple.value(2)},
              {QStringLiteral("pkCode"), triple.value(0)},
              {QStringLiteral("version"), QLatin1String(ProtocolVersion)},
              {QStringLiteral("data"), data}},
             [block, key](const Transfer& t) {
                 if (t.failed || t.body.isEmpty()) {
                     UserDefaults::remove(key);
                     return;
                 }
                 const QImage img = QImage::fromData(t.body);
                 // The bytes are stored as received, not the decoded image. A picture over the
                 // limits still reaches the block, but the cache entry is removed, so a later call
                 // downloads it again.
                 const bool keep = !img.isNull() && t.body.size() <= kMaxCachedPhotoBytes
                                   && img.width() <= kMaxCachedPhotoSide && img.height() <= kMaxCachedPhotoSide;
                 if (keep)
                     UserDefaults::setValue(key, t.body);
                 else
                     UserDefaults::remove(key);
                 if (block)
                     block(img);
             });
}

void DataService::heartCheck() {
    requestData(urlFor(HeartPath), {}, [](bool ok, const Answer& answer) {
        if (!ok)
            return;
        AppDelegate* app = AppDelegate::shared();
        const int n =
            integerValue(answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("unreadMsgCount")));
        // Only a rise counts. With 3 known, an answer of 5 is stored and announced, while 2
        // changes nothing and leaves the count at 3. The new count must be stored first, since
        // receiveMessageNotification reads it back from the session.
        if (n > app->newMessageCount()) {
            app->session()->setUnreadCount(n);
            receiveMessageNotification();
            Q_EMIT app->unreadCountRose();
        }
    });
}

// Badge and text show the whole unread count, not how many messages are new since the last check.
void DataService::receiveMessageNotification() {
    const int n = AppDelegate::shared()->newMessageCount();
    Application::shared()->setApplicationIconBadgeNumber(n);
    const QString body = QStringLiteral("澜途达租赁有%1条新消息").arg(n);
    QVariantMap aps{{QStringLiteral("alert"), body},
                    {QStringLiteral("badge"), QString::number(n)},
                    {QStringLiteral("sound"), QStringLiteral("default")}};
    Notifications::schedule(body, QVariantMap{{QStringLiteral("aps"), aps}});
}

Command DataService::versionCheck() {
    return command("30001", {{QStringLiteral("apkType"), QStringLiteral("3")}});
}

// The completion's own flag is ignored and the state judged again, because here any state but 0
// counts as answered, not just 1. A network error has no state and so gives false.
void DataService::checkUpdateWithBlock(Completion block) {
    requestData(versionCheck(), [block](bool, const Answer& answer) {
        if (block)
            block(integerValue(answer.value(QStringLiteral("state"))) != 0, answer);
    });
}

// A finished reply remains a child of the manager until its deferred deletion runs, so counting
// the children alone would give too many.
int DataService::transfersRunning() {
    QNetworkAccessManager* nam = network();
    if (!nam)
        return 0;
    const auto replies = nam->findChildren<QNetworkReply*>();
    return int(std::count_if(replies.begin(), replies.end(), [](const QNetworkReply* r) { return r->isRunning(); }));
}

// A missing msg is posted as no text at all, which keeps it distinct from a msg the server sent
// empty.
void DataService::alertMessage(const QVariant& message) {
    if (!message.isValid() || message.isNull())
        DMCAlertCenter::defaultCenter()->postAlertWithMessage(std::nullopt);
    else
        DMCAlertCenter::defaultCenter()->postAlertWithMessage(message.toString());
}

void DataService::toastFailure(bool ok, const Answer& answer) {
    if (!ok)
        alertMessage(answer.value(QStringLiteral("msg")));
}

// Shows the msg of a success and a failure alike. The unused flag keeps the signature of a
// completion, so this can be passed as one.
void DataService::toastMsg(bool, const Answer& answer) {
    alertMessage(answer.value(QStringLiteral("msg")));
}

void DataService::voiceFromString(const QString& text) {
    Speech::speak(text);
}

// The override is taken from the settings at each call, before the name is read, so a changed
// setting takes effect at the next call.
QString DataService::doDevicePlatform() {
    Device::setMachineIdentifierOverride(Settings::value(QString::fromLatin1(Settings::Machine)));
    return Device::platformName();
}

void DataService::persistentButtonEnabled(bool enabled, const QString& key) {
    UserDefaults::setValue(key, enabled);
}

bool DataService::buttonEnabledWithKeyString(const QString& key) {
    return UserDefaults::value(key).toBool();
}

// The position is cut to a whole pixel while the exact value stays in the "lineTop" property: a
// top of 43.5 is drawn at 43 and kept as 43.5.
QWidget* DataService::drawLine(QWidget* view, qreal top) {
    // Half a point drawn as one pixel row; the colour is what the eye sees.
    auto* line = makeView(view, QRect(0, int(top), view->width(), 1), Colors::separator());
    line->setObjectName(QStringLiteral("separatorLine"));
    line->setProperty("lineTop", top);
    line->setFixedHeight(1);
    // A child added to a view already on screen stays hidden until it is shown explicitly.
    line->show();
    return line;
}

} // namespace kvr
