#include "app/core/DataService.h"

#include "app/core/AnswerReader.h"
#include "app/core/AppDelegate.h"
#include "platform/ActivityOverlay.h"
#include "platform/Application.h"
#include "platform/DMCAlertCenter.h"
#include "platform/Device.h"
#include "platform/KeychainItem.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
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

namespace kvr {

namespace {

QNetworkAccessManager* network() {
    static QNetworkAccessManager* nam = [] {
        auto* m = new QNetworkAccessManager(QCoreApplication::instance());
        // A redirect to another host would carry the form (the login's password) there.
        m->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return m;
    }();
    return nam;
}

const QString kNetworkError = QStringLiteral("网络错误");

Answer networkErrorAnswer() {
    return Answer{{QStringLiteral("msg"), kNetworkError}};
}

// Form encoding that keeps '+', '&' and '=' inside values intact.
QByteArray formEncode(const QList<QPair<QString, QString>>& fields) {
    QByteArray out;
    for (const auto& [k, v] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
    }
    return out;
}

bool acceptableContentType(QNetworkReply* reply) {
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(QLatin1Char(';'), 0, 0).trimmed().toLower();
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
    if (status != 0 && (status < 200 || status > 299))
        return true;
    return !acceptableContentType(reply);
}

void logAnswer(const Params& parmes, const Answer& answer) {
    if (!lcService().isDebugEnabled())
        return;
    const QString cmd = parmes.value(QStringLiteral("cmd")).toString();
    const QString text = DataService::DataTOjsonString(maskSecrets(QVariant(answer)));
    const QString msg = answer.value(QStringLiteral("msg")).toString();
    qCDebug(lcService).noquote() << QStringLiteral("%1请求返回：%2-\n返回msg:%3").arg(cmd, text, msg);
    qCDebug(lcService).noquote() << QStringLiteral("返回msg：%1").arg(msg);
}

void handleAnswer(const Params& parmes, const QVariant& normalised, const Completion& block) {
    ActivityOverlay::dismiss();
    const Answer answer = normalised.toMap();
    logAnswer(parmes, answer);
    const qint64 state = DataService::integerValue(answer.value(QStringLiteral("state")));
    AppDelegate* app = AppDelegate::shared();
    if (state == -1) {
        app->alertCount += 1;
        app->userSession.reset();
        if (app->alertCount <= 1)
            Q_EMIT app->sessionExpiryAlertRequested(answer.value(QStringLiteral("msg")).toString());
        Q_EMIT app->sessionExpired();
        return;
    }
    if (state == 0) {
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

QString DataService::urlFor(const char* path) {
    return Settings::baseUrl() + QLatin1String(path);
}

qint64 DataService::integerValue(const QVariant& v) {
    const QString s = v.toString();
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    qint64 n = 0;
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        if (n > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        n = n * 10 + (s[i].unicode() - '0');
    }
    return negative ? -n : n;
}

QVariant DataService::filterNilOrNULL(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject o = value.toObject();
        QVariantMap m;
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            const QJsonValue v = it.value();
            m.insert(it.key(), v.isNull() ? QVariant(QString()) : filterNilOrNULL(v));
        }
        return m;
    }
    case QJsonValue::Array: {
        const QJsonArray a = value.toArray();
        QVariantList l;
        l.reserve(a.size());
        for (const QJsonValue& v : a)
            l.append(v.isNull() ? QVariant(QString()) : filterNilOrNULL(v));
        return l;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return {};   // a top-level null or nothing: no answer
    }
}

QString DataService::DataTOjsonString(const QVariant& object) {
    const QJsonDocument doc = QJsonDocument::fromVariant(object);
    if (doc.isNull())
        return {};
    return QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
}

void DataService::requestData(const QString& url, const Params& parmes, Completion block) {
    const QString base = Settings::baseUrl();
    if (url != base + QLatin1String(HeartPath))
        ActivityOverlay::show();
    const QString data = parmes.isEmpty() ? QString() : DataTOjsonString(parmes);
    qCDebug(lcService).noquote() << QStringLiteral("-data参数:-%1").arg(maskSecrets(data));
    const QString pkCode = url == base + QLatin1String(LoginPath) ? QStringLiteral("pkCode") : getPkCode().value(0);

    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = formEncode({{QStringLiteral("data"), data},
                                        {QStringLiteral("pkCode"), pkCode},
                                        {QStringLiteral("version"), QLatin1String(ProtocolVersion)}});
    QNetworkReply* reply = network()->post(req, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, parmes, block] {
        reply->deleteLater();
        QVariant normalised;
        if (transportFailed(reply) || !AnswerReader::read(reply->readAll(), &normalised)) {
            ActivityOverlay::dismiss();
            qCDebug(lcService) << "request failed:" << reply->errorString();
            if (block)
                block(false, networkErrorAnswer());
            return;
        }
        handleAnswer(parmes, normalised, block);
    });
}

QStringList DataService::getPkCode() {
    const std::optional<QVariantMap>& s = AppDelegate::shared()->userSession;
    if (!s)
        return {QString(), QString(), QString()};
    return {s->value(QStringLiteral("pkCode")).toString(), s->value(QStringLiteral("memberId")).toString(),
            s->value(QStringLiteral("memberSysId")).toString()};
}

Params DataService::loginParams(const QString& name, const QString& passwd) {
    return {{QStringLiteral("loginID"), name},
            {QStringLiteral("password"), passwd},
            {QStringLiteral("deviceCode"), Device::deviceCode()}};
}

bool DataService::isDeviceBindingAnswer(const Answer& answer) {
    const QVariant data = answer.value(QStringLiteral("data"));
    return data.typeId() == QMetaType::QVariantMap
           && data.toMap().value(QStringLiteral("code")).toString() == QStringLiteral("3");
}

void DataService::beginSession(const Answer& loginAnswer, const QString& loginName) {
    AppDelegate* app = AppDelegate::shared();
    app->userSession = loginAnswer.value(QStringLiteral("data")).toMap();
    app->loginName = loginName;
    app->alertCount = 0;
    getUserHeadImage([](const QImage&) {}, true);
}

void DataService::loginWithName(const QString& name, const QString& passwd, std::function<void(bool)> returnBlock) {
    requestData(urlFor(LoginPath), loginParams(name, passwd), [name, passwd, returnBlock](bool ok, const Answer& answer) {
        AppDelegate* app = AppDelegate::shared();
        if (ok) {
            if (app->isRecordPassword)
                KeychainItem::save(name, passwd);
            beginSession(answer, name);
            if (returnBlock)
                returnBlock(true);
            return;
        }
        if (isDeviceBindingAnswer(answer)) {
            Q_EMIT app->deviceBindingRequested(name, answer.value(QStringLiteral("msg")).toString());
            return;
        }
        alertMessage(answer.value(QStringLiteral("msg")));
        if (returnBlock)
            returnBlock(false);
    });
}

void DataService::logout() {
    requestData(urlFor(LogoutPath), {}, {});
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
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multi->append(part);
    };
    addText(QStringLiteral("memberSysId"), triple.value(2));
    addText(QStringLiteral("pkCode"), triple.value(0));
    addText(QStringLiteral("version"), QLatin1String(ProtocolVersion));
    for (const auto& [key, bytes] : files) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%1.png\"").arg(key));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
        part.setBody(bytes);
        multi->append(part);
    }
    QNetworkReply* reply = network()->post(QNetworkRequest(QUrl(url)), multi);
    multi->setParent(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, block] {
        reply->deleteLater();
        ActivityOverlay::dismiss();
        QVariant normalised;
        if (transportFailed(reply) || !AnswerReader::read(reply->readAll(), &normalised)) {
            if (block)
                block(false, networkErrorAnswer());
            return;
        }
        const Answer answer = normalised.toMap();
        const qint64 state = integerValue(answer.value(QStringLiteral("state")));
        if (state == -1)
            return;
        if (block)
            block(state == 1, answer);
    });
}

void DataService::getUserHeadImage(std::function<void(const QImage&)> block, bool isCleanCache) {
    const QString key = QLatin1String(UserDefaults::HeadImage);
    if (!isCleanCache && UserDefaults::contains(key)) {
        const QImage img = QImage::fromData(UserDefaults::value(key).toByteArray());
        if (block)
            block(img);
        return;
    }
    const QStringList triple = getPkCode();
    const QString data = DataTOjsonString(QVariantMap{{QStringLiteral("memberId"), triple.value(2)},
                                                      {QStringLiteral("type"), QStringLiteral("photo")}});
    QNetworkRequest req{QUrl(urlFor(DownloadPath))};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = formEncode({{QStringLiteral("memberSysId"), triple.value(2)},
                                        {QStringLiteral("pkCode"), triple.value(0)},
                                        {QStringLiteral("version"), QLatin1String(ProtocolVersion)},
                                        {QStringLiteral("data"), data}});
    QNetworkReply* reply = network()->post(req, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, block, key] {
        reply->deleteLater();
        const QByteArray bytes = transportFailed(reply) ? QByteArray() : reply->readAll();
        const QImage img = QImage::fromData(bytes);
        if (bytes.isEmpty()) {
            UserDefaults::remove(key);
            return;
        }
        // Only a picture is worth keeping: anything else would be shown as a broken photo later.
        if (img.isNull())
            UserDefaults::remove(key);
        else
            UserDefaults::setValue(key, bytes);
        if (block)
            block(img);
    });
}

void DataService::heartCheck() {
    requestData(urlFor(HeartPath), {}, [](bool ok, const Answer& answer) {
        if (!ok)
            return;
        AppDelegate* app = AppDelegate::shared();
        const qint64 n = integerValue(answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("unreadMsgCount")));
        if (n > app->newMessageCount) {
            app->newMessageCount = int(n);
            receiveMessageNotification();
            Q_EMIT app->unreadCountRose();
        }
    });
}

void DataService::receiveMessageNotification() {
    const int n = AppDelegate::shared()->newMessageCount;
    Application::shared()->setApplicationIconBadgeNumber(n);
    const QString body = QStringLiteral("澜途达租赁有%1条新消息").arg(n);
    QVariantMap aps{{QStringLiteral("alert"), body},
                    {QStringLiteral("badge"), QString::number(n)},
                    {QStringLiteral("sound"), QStringLiteral("default")}};
    Notifications::schedule(body, QVariantMap{{QStringLiteral("aps"), aps}});
}

void DataService::checkUpdateWithBlock(Completion block) {
    requestData(urlFor(ServicePath), {{QStringLiteral("cmd"), QStringLiteral("30001")}, {QStringLiteral("apkType"), QStringLiteral("3")}},
                [block](bool, const Answer& answer) {
                    if (block)
                        block(integerValue(answer.value(QStringLiteral("state"))) != 0, answer);
                });
}

void DataService::alertMessage(const QVariant& message) {
    if (!message.isValid() || message.isNull())
        DMCAlertCenter::defaultCenter()->postAlertWithMessage(std::nullopt);
    else
        DMCAlertCenter::defaultCenter()->postAlertWithMessage(message.toString());
}

void DataService::voiceFromString(const QString& text) {
    Speech::speak(text);
}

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

QWidget* DataService::drawLine(QWidget* view, qreal top) {
    // Half a point drawn as one pixel row; the colour is what the eye sees.
    auto* line = makeView(view, QRect(0, int(top), view->width(), 1), Colors::separator());
    line->setObjectName(QStringLiteral("separatorLine"));
    line->setProperty("lineTop", top);
    line->setFixedHeight(1);
    line->show();
    return line;
}

} // namespace kvr
