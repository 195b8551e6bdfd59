/*
 * Answers the HTTP requests of the car-rental client from state held in memory. handle() takes
 * mutex_, finds the path in kPaths and runs its method; pathService goes one step further, parsing
 * the "data" form field and picking a command from kCommands. A command returns a Reply, which
 * answer() wraps as JSON with state, msg and data. Members, sessions, issued codes and the fleet
 * are shared by these methods and rely on the lock taken in handle(). loadSampleData sets that
 * state up, first from the constructor, and listen() then opens the port. A session is a token
 * from pathLogin, sent back as pkCode.
 */
#include "tools/server/ProtocolServer.h"

#include "tools/server/Fleet.h"
#include "platform/Log.h"
#include "platform/ServerTime.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cstdio>

#ifndef KVR_VERSION
// Must stay a string literal: the status page, the download page and QStringLiteral join it to
// other literals at compile time.
#define KVR_VERSION "1.0.0"
#endif

namespace kvr::server {

namespace {

// Paths are written without a leading slash, as in kPaths.
const QString kService = QStringLiteral("app/service.json");
// Sent with state -1 wherever a pkCode leads to no member.
const QString kNoSession = QStringLiteral("登录超时，请重新登录");

// The compact JSON text of a value of any kind, for the log.
QByteArray toJson(const QJsonValue& v) {
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds an object or an array at its top, so a plain value is put in an array
    // and the two brackets are cut off again: 5 becomes [5], then 5.
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// A copy of v with the values of secret keys replaced by "***".
QJsonValue masked(const QJsonValue& v) {
    // Recursive, so a secret key is also found inside nested objects and arrays.
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // The key is tested before the value is looked at: an object or array under a secret
            // key is replaced whole.
            it.value() = isSecretKey(it.key()) ? QJsonValue(QStringLiteral("***")) : masked(it.value());
        }
        return o;
    }
    if (v.isArray()) {
        QJsonArray a;
        for (const QJsonValue& e : v.toArray())
            a.append(masked(e));
        return a;
    }
    return v;
}

// Reads the "data" field as a JSON object. Callers tell an empty result from a failed one by ok,
// which must not be null.
QJsonObject parseData(const QString& data, bool* ok) {
    *ok = true;
    // A request without data is valid and has no parameters.
    if (data.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(data.toUtf8(), &err);
    // Well-formed JSON is not enough: [1] parses, but is refused because the callers look values
    // up by key.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        *ok = false;
        return QJsonObject();
    }
    return doc.object();
}

// Checks the form alone, with no rule on the prefix: 12345678901 passes. The static pattern is
// compiled once.
bool isMobile(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^\\d{11}$"));
    return re.match(s).hasMatch();
}

// A session token of 32 hex characters: four 32-bit numbers from the operating system's generator
// fill the 16 bytes.
QString newToken() {
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// One log line for a request: path, command, the other parameters, the other form fields, then the
// files by name and size. Secret values are masked before the text is joined, and the joined line
// is escaped as a whole.
QString ProtocolServer::describeForLog(const http::Request& rq) {
    QStringList out;
    out << rq.path;
    bool ok = true;
    const QJsonObject params = parseData(rq.form.value(QStringLiteral("data")), &ok);
    // cmd is shown by itself, and so taken out of the remaining parameters below.
    const QString cmd = valueText(params.value(QStringLiteral("cmd")));
    if (!cmd.isEmpty())
        out << QStringLiteral("cmd=") + cmd;
    if (!ok) {
        // The raw text is not logged: without parsed keys there is no telling which values to
        // mask.
        out << QStringLiteral("data=<invalid JSON>");
    } else if (!params.isEmpty()) {
        QJsonObject rest = params;
        rest.remove(QStringLiteral("cmd"));
        if (!rest.isEmpty())
            out << QString::fromUtf8(toJson(masked(rest)));
    }
    for (auto it = rq.form.begin(); it != rq.form.end(); ++it) {
        // data has been written above in its masked form; repeating it here would put the raw text
        // in the log.
        if (it.key() == QLatin1String("data") || it.key() == QLatin1String("version"))
            continue;
        // An empty secret stays empty, so the log shows whether the field had a value.
        const QString v =
            isSecretKey(it.key()) ? (it.value().isEmpty() ? QString() : QStringLiteral("***")) : it.value();
        out << it.key() + QLatin1Char('=') + v;
    }
    for (const http::FilePart& p : rq.files)
        out << QStringLiteral("file %1 (%2 bytes)").arg(p.name).arg(p.data.size());
    return escapedForLog(out.join(QLatin1Char(' ')));
}

// Lets the client send a value as text, number or boolean: "5" and 5 both give "5", and true gives
// "1". Null, a missing key, an object or an array gives an empty text, which the callers treat as
// not given.
QString valueText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    // 15 digits keep an 11-digit mobile sent as a number intact; the default of 6 would turn
    // 13800000000 into 1.38e+10.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

namespace {

// An unread message the server adds (the heartbeat, or data that only gives a count).
QJsonObject newMessage(const QString& id, const QString& createTime) {
    // isRead "1" stands for unread here: unreadMsgCount counts the "1"s, and cmdReadMessage sets
    // "0".
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), QStringLiteral("新消息")},
        {QStringLiteral("content"), QStringLiteral("您有一条新的服务通知，请留意车辆与订单的最新状态。")},
        {QStringLiteral("isRead"), QStringLiteral("1")},
        {QStringLiteral("type"), QStringLiteral("1")},
        {QStringLiteral("createTime"), createTime}};
}

// The index of each id among the messages, or nothing when one is not there.
std::optional<QList<int>> messageIndexes(const QJsonArray& messages, const QStringList& ids) {
    // The result follows the order of ids, so an id given twice yields its index twice. An empty
    // ids gives an empty list, not nullopt; cmdDeleteMessages has to test for that itself.
    QList<int> out;
    for (const QString& id : ids) {
        int found = -1;
        for (int i = 0; i < messages.size() && found < 0; ++i)
            if (valueText(messages.at(i).toObject().value(QStringLiteral("id"))) == id)
                found = i;
        // One unknown id voids the whole result, which lets the caller refuse before it has
        // changed anything.
        if (found < 0)
            return std::nullopt;
        out.append(found);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Tables: one line per command and per path.

const ProtocolServer::Command ProtocolServer::kCommands[] = {
    {"30001", false, &ProtocolServer::cmdVersion},
    {"10002", false, &ProtocolServer::cmdRegister},
    {"10005", true, &ProtocolServer::cmdProfile},
    {"10006", true, &ProtocolServer::cmdChangeName},
    {"10007", false, &ProtocolServer::cmdSendCode},
    {"10008", false, &ProtocolServer::cmdCheckCode},
    {"10010", true, &ProtocolServer::cmdChangePassword},
    {"10011", false, &ProtocolServer::cmdResetPassword},
    {"40007", true, &ProtocolServer::cmdCars},
    {"40010", true, &ProtocolServer::cmdStations},
    {"70003", true, &ProtocolServer::cmdComments},
    {"20009", true, &ProtocolServer::cmdPin},
    {"70001", true, &ProtocolServer::cmdMessages},
    {"70002", true, &ProtocolServer::cmdDeleteMessages},
    {"70005", true, &ProtocolServer::cmdReadMessage},
    {"60001", true, &ProtocolServer::cmdReservations},
    {"50001", true, &ProtocolServer::cmdReserve},
    {"50002", true, &ProtocolServer::cmdCancelReservation},
    {"50003", true, &ProtocolServer::cmdOpenLock},
    {"60004", true, &ProtocolServer::cmdRentals},
    {"50004", true, &ProtocolServer::cmdDoors},
    {"40009", true, &ProtocolServer::cmdPickUpTime},
    {"70006", true, &ProtocolServer::cmdRenter},
    {"40011", true, &ProtocolServer::cmdPiles},
    {"50005", true, &ProtocolServer::cmdReservePile},
    {"50006", true, &ProtocolServer::cmdCancelPile},
    {"50008", true, &ProtocolServer::cmdOpenPile},
    {"10012", true, &ProtocolServer::cmdNews},
    {"40001", true, &ProtocolServer::cmdServicePoints},
    {"90001", true, &ProtocolServer::cmdInspectionSubmit},
    {"90002", true, &ProtocolServer::cmdInspection},
    {"40003", true, &ProtocolServer::cmdAreas},
    {"50009", true, &ProtocolServer::cmdFee},
    {"50007", true, &ProtocolServer::cmdReturnCar},
    {"60002", true, &ProtocolServer::cmdRentalsByTime},
    {"60003", true, &ProtocolServer::cmdRentalOrder},
    {"70004", true, &ProtocolServer::cmdComment},
    {"60006", true, &ProtocolServer::cmdAppeals},
    {"20002", true, &ProtocolServer::cmdAccount},
    {"20003", true, &ProtocolServer::cmdWalletOrder},
    {"20007", true, &ProtocolServer::cmdCardOrder},
    {"20010", true, &ProtocolServer::cmdVouchers},
};

// handle() runs through the whole table, so of two entries matching one path the later would win.
// The present ones do not overlap, and their order is free.
const ProtocolServer::Path ProtocolServer::kPaths[] = {
    {"app/service.json", &ProtocolServer::pathService},
    {"auth/login.json", &ProtocolServer::pathLogin},
    {"auth/logout.json", &ProtocolServer::pathLogout},
    {"hb/heart.json", &ProtocolServer::pathHeart},
    {"app/file/upload.json", &ProtocolServer::pathUpload},
    {"app/file/upload_photo.json", &ProtocolServer::pathUploadPhoto},
    {"app/file/download", &ProtocolServer::pathDownload},
    {"comment/AppDownload", &ProtocolServer::pathAppDownload},
    {"news/", &ProtocolServer::pathNews}, // a folder: every path under it
    {"pay/wallet", &ProtocolServer::pathWalletCheckout},
    {"pay/card", &ProtocolServer::pathCardCheckout},
};

// The keys of a member's profile. loadSampleData copies these and no others, so a key of the
// sample that is not listed here is dropped.
const QStringList ProtocolServer::kMemberKeys = {
    "handleState",   "address",      "areaCode", "areaLat",     "areaLng",     "areaName",  "birthday",    "city",
    "county",        "email",        "hobby",    "idNumber",    "idType",      "imgDriver", "imgIdNumber", "integral",
    "memberCardNum", "memberCardId", "memberId", "memberLevel", "memberSysId", "mobile",    "nickName",    "occupation",
    "province",      "qq",           "sex",      "vName",       "userName",    "tel",       "auditState",  "cardType"};

// ---------------------------------------------------------------------------------------

Reply Reply::ok(const QJsonValue& data, const QString& msg) {
    // state tells the client the outcome: 1 done, 0 refused with a message, -1 no valid session.
    return Reply{1, msg, data};
}
Reply Reply::fail(const QString& msg, const QJsonValue& data) {
    // data can go with a refusal too: pathLogin uses it for the code that tells a device conflict
    // from a wrong password.
    return Reply{0, msg, data};
}
Reply Reply::expired(const QString& msg) {
    return Reply{-1, msg, QJsonValue::Null};
}

// A missing key reads as an empty text, the same as an empty value.
QString Call::param(const QString& key) const {
    return valueText(params.value(key));
}

// Counted from the messages on each call, so there is no separate counter to keep in step when
// messages are read or deleted.
int Member::unreadMsgCount() const {
    int n = 0;
    for (const QJsonValue& v : messages)
        n += valueText(v.toObject().value(QStringLiteral("isRead"))) == QLatin1String("1");
    return n;
}

// fleet_ starts as an empty Fleet, so the pointer is valid even when loading the sample data
// fails.
ProtocolServer::ProtocolServer(QObject* parent)
    : QObject(parent), fleet_(std::make_unique<Fleet>()), apkVersion_(QStringLiteral(KVR_VERSION)) {
    // The default log goes to stderr and is flushed line by line, so the last lines are not lost
    // in a buffer.
    log_ = [](const QString& line) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    QString error;
    // Bad data is reported and the object still gets built; it then has no members from the
    // sample.
    if (!loadSampleData(builtInSampleData(), &error))
        qWarning("kvr-server: the built-in sample data is bad: %s", qPrintable(error));
}

ProtocolServer::~ProtocolServer() {
    http_.reset(); // first: its threads use everything else
}

// The sample data compiled in as a Qt resource. When it cannot be opened the result is empty,
// which loadSampleData refuses as not JSON.
QByteArray ProtocolServer::builtInSampleData() {
    QFile f(QStringLiteral(":/kvr-server/sample-data.json"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Replaces the members, fleet and sessions with those of json. Members and fleet are built in
// local variables and moved into place after the last check, so a refused sample leaves the
// previous ones standing. On failure it returns false and puts the reason in error, which may be
// null.
bool ProtocolServer::loadSampleData(const QByteArray& json, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    if (perr.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: ") + perr.errorString());
    if (!doc.isObject())
        return fail(QStringLiteral("the sample data must be a JSON object"));
    const QJsonObject root = doc.object();

    QList<std::shared_ptr<Member>> members;
    // Used to refuse duplicates: the lookups return the first match, so a second member with the
    // same mobile or memberSysId could not be reached by it.
    QSet<QString> mobiles, sysIds;
    const QJsonArray list = root.value(QStringLiteral("members")).toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject e = v.toObject();
        auto m = std::make_shared<Member>();
        const QJsonObject src = e.value(QStringLiteral("member")).toObject();
        // Every listed key gets an entry: one missing from the sample becomes an empty text, and a
        // number becomes text.
        for (const QString& k : kMemberKeys)
            m->profile.insert(k, valueText(src.value(k)));
        m->password = valueText(e.value(QStringLiteral("password")));
        m->deviceCode = valueText(e.value(QStringLiteral("deviceCode")));
        m->pin = valueText(e.value(QStringLiteral("pin")));
        // When this list is empty, the unreadMsgCount below makes messages instead: a count of 2
        // for member 1001 gives the ids s1001-2 and s1001-1.
        m->messages = e.value(QStringLiteral("messages")).toArray();
        m->reservations = e.value(QStringLiteral("reservations")).toArray();
        m->rentals = sampleRentals(e.value(QStringLiteral("rentals")).toArray(), *m);
        m->appeals = sampleAppeals(e.value(QStringLiteral("appeals")).toArray());
        loadPayments(*m, e);
        // Data without messages may still give a bare unread count.
        if (m->messages.isEmpty())
            for (int i = e.value(QStringLiteral("unreadMsgCount")).toInt(); i > 0; --i)
                m->messages.append(newMessage(QStringLiteral("s%1-%2").arg(m->sysId()).arg(i), nowText()));
        // Checked here because the profile has to be filled before mobile() and sysId() can be
        // read.
        if (!isMobile(m->mobile()))
            return fail(QStringLiteral("a member without an 11-digit mobile"));
        // A session stores the memberSysId and finds the member through it, so it cannot be empty.
        if (m->sysId().isEmpty())
            return fail(QStringLiteral("member %1 without memberSysId").arg(m->mobile()));
        if (mobiles.contains(m->mobile()))
            return fail(QStringLiteral("mobile %1 twice").arg(m->mobile()));
        if (sysIds.contains(m->sysId()))
            return fail(QStringLiteral("memberSysId %1 twice").arg(m->sysId()));
        mobiles.insert(m->mobile());
        sysIds.insert(m->sysId());
        members.append(m);
    }
    // A fresh Fleet, so that the one in use is untouched if load() refuses the data.
    auto fleet = std::make_unique<Fleet>();
    QString fleetError;
    if (!fleet->load(root, &fleetError))
        return fail(fleetError);
    // A sample rental names a car of the fleet: the plate is the car's, and a car out is rented.
    for (const auto& m : std::as_const(members)) {
        for (qsizetype i = 0; i < m->rentals.size(); ++i) {
            // at() gives a copy; the changed rental has to be put back with replace() below.
            QJsonObject r = m->rentals.at(i).toObject();
            // A vin that is not in the fleet is no error: that rental keeps the plate the sample
            // gave it.
            FleetCar* car = fleet->car(valueText(r.value(QStringLiteral("vin"))));
            if (!car)
                continue;
            r.insert(QStringLiteral("numberPlate"), car->record.value(QStringLiteral("numberPlate")));
            // A rental in rentState "3" has the car out, so the car's record must say so as well,
            // whatever state the sample gave the car.
            if (valueText(r.value(QStringLiteral("rentState"))) == QLatin1String("3"))
                car->record.insert(QStringLiteral("state"), QStringLiteral("1"));
            m->rentals.replace(i, r);
        }
    }
    // The last step that can refuse the data, and so placed before anything is taken over below.
    // It gets the caller's error itself.
    if (!loadInspections(root, error))
        return false;

    // From here nothing can fail any more, and the new state is taken over as a whole.
    sample_ = root;
    doorsClosed_.clear();
    members_ = members;
    fleet_ = std::move(fleet);
    // Old tokens name members of the previous data. A client that still sends one is told its
    // session has expired.
    sessions_.clear();
    issuedCodes_.clear();
    const QString code = valueText(root.value(QStringLiteral("smsCode")));
    smsCode_ = code.isEmpty() ? QStringLiteral("8888") : code;
    // At least 1, because pathHeart takes a remainder by this number. Without the key it is 3.
    beatsPerMessage_ = qMax(1, root.value(QStringLiteral("beatsPerNewMessage")).toInt(3));
    nextMessageId_ = 1;
    nextRentalNo_ = 1;
    // Accepts the tariff as number or text. A missing or unreadable one converts to 0 and, like a
    // negative one, gives way to 0.5.
    const double tariff = valueText(root.value(QStringLiteral("rentalTariff"))).toDouble();
    rentalTariff_ = tariff > 0 ? tariff : 0.5;
    orders_.clear();
    return true;
}

// Starts serving on the address, replacing a server that is already running. On failure
// errorString() has the reason.
bool ProtocolServer::listen(const QHostAddress& address, quint16 port) {
    // The old server goes first, so that the same address and port can be bound again. If the
    // start then fails, nothing is listening.
    http_.reset();
    auto server = std::make_unique<http::LocalServer>(limits_);
    // The server's threads call this. The work is done in handle(), which takes the lock; here the
    // answer is merely copied over.
    server->handleAll([this](const http::Request& rq, httplib::Response& rs) {
        const HttpAnswer a = handle(rq);
        rs.status = a.status;
        if (!a.location.isEmpty())
            rs.set_header("Location", a.location.toStdString());
        // Passing the size lets binary bodies such as the JPEG photo through, zero bytes included.
        rs.set_content(a.body.constData(), size_t(a.body.size()), a.contentType.toStdString());
    });
    if (!server->start(address.toString().toStdString(), port)) {
        error_ = QStringLiteral("cannot bind the address (in use, or not on this machine)");
        return false;
    }
    // Set after a successful start, so baseUrl() names an address that was really bound.
    address_ = address;
    http_ = std::move(server);
    return true;
}

// Asks the running server; 0 means that none is listening.
quint16 ProtocolServer::port() const {
    return http_ ? quint16(http_->port()) : 0;
}

// Ends in a slash, so a path as written in kPaths can be appended directly.
QString ProtocolServer::baseUrl() const {
    QString host = address_.toString();
    if (address_.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://%1:%2/").arg(host).arg(port());
}

QString ProtocolServer::errorString() const {
    return error_;
}

void ProtocolServer::useGeneratedCars(int count) {
    // Called from outside a request, so it takes the lock itself to keep requests from reading the
    // cars while they are replaced.
    std::lock_guard<std::mutex> lock(mutex_);
    fleet_->setCars(generatedCars(count));
}

// Takes no lock, like the other lookups here: a request already holds it. Returns null when there
// is no such member.
std::shared_ptr<Member> ProtocolServer::memberByMobile(const QString& mobile) const {
    for (const auto& m : members_) {
        if (m->mobile() == mobile)
            return m;
    }
    return nullptr;
}

// Turns the id stored in a session back into its member; null when there is none.
std::shared_ptr<Member> ProtocolServer::memberBySysId(const QString& sysId) const {
    for (const auto& m : members_) {
        if (m->sysId() == sysId)
            return m;
    }
    return nullptr;
}

// Finds a member by what was typed at login: the mobile first, then the userName. A text that is
// one member's mobile and another's userName leads to the owner of the mobile.
std::shared_ptr<Member> ProtocolServer::memberByLogin(const QString& loginId) const {
    // Without this, an empty login would match a member whose userName is empty.
    if (loginId.isEmpty())
        return nullptr;
    if (auto m = memberByMobile(loginId))
        return m;
    for (const auto& m : members_) {
        if (m->text(QStringLiteral("userName")) == loginId)
            return m;
    }
    return nullptr;
}

// Null for an empty, unknown or logged-out pkCode, and also when the session's member is gone.
std::shared_ptr<Member> ProtocolServer::sessionMember(const QString& pkCode) const {
    const auto it = sessions_.constFind(pkCode);
    if (pkCode.isEmpty() || it == sessions_.constEnd())
        return nullptr;
    return memberBySysId(*it);
}

void ProtocolServer::writeLog(const QString& line) const {
    // A std::function with no target throws when called, so logging can be turned off by leaving
    // log_ empty.
    if (log_)
        log_(line);
}

// Wraps a Reply for the wire. The HTTP status is 200 for refusals as well; the client reads the
// outcome from state. note gets state and msg for the log line, without the data.
HttpAnswer ProtocolServer::answer(const Reply& r, QString* note) {
    QJsonObject o;
    o.insert(QStringLiteral("state"), r.state);
    o.insert(QStringLiteral("msg"), r.msg);
    o.insert(QStringLiteral("data"), r.data);
    if (note)
        *note = QStringLiteral("state %1 %2").arg(r.state).arg(r.msg);
    return HttpAnswer{200, "application/json", QJsonDocument(o).toJson(QJsonDocument::Compact)};
}

// The entry point for a request: finds its path, runs the method and writes one log line.
HttpAnswer ProtocolServer::handle(const http::Request& rq) {
    // Held for the whole request, so requests run one after another and the methods below need no
    // locks. std::mutex is not recursive: a method called from here must not lock it again.
    std::lock_guard<std::mutex> lock(mutex_);
    QString note;
    HttpAnswer resp;
    const PathFn* fn = nullptr;
    for (const Path& p : kPaths) {
        const QLatin1String path(p.path);
        // An entry ending in a slash takes every path that starts with it, so "news/" matches
        // "news/a.html"; the others must match exactly.
        if (path.endsWith(QLatin1Char('/')) ? rq.path.startsWith(path) : rq.path == path)
            fn = &p.fn;
    }
    if (fn) {
        resp = (this->*(*fn))(rq, &note);
    } else if (rq.path.isEmpty() && rq.method != "POST") {
        // Reached by opening the bare address in a browser, which shows that the server is up.
        resp = HttpAnswer{200, "text/plain; charset=utf-8", "kvr-server " KVR_VERSION "\n"};
        note = QStringLiteral("status page");
    } else {
        resp = answer(Reply::fail(QStringLiteral("未知路径")), &note);
        // answer() sets 200, so the status is changed afterwards; the body remains an ordinary
        // refusal.
        resp.status = 404;
    }
    // The texts go into one arg() call, which fills the places in a single pass. Chained calls
    // would also replace a "%2" that came in with the request.
    writeLog(QStringLiteral("%1 %2 -> %3")
                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")), describeForLog(rq),
                      escapedForLog(note)));
    return resp;
}

// ---------------------------------------------------------------------------------------
// Paths

HttpAnswer ProtocolServer::pathService(const http::Request& rq, QString* note) {
    // Runs one command of app/service.json. The checks go in a fixed order: readable data, known
    // command, session, then takeFailFirst and the command itself.
    bool ok = true;
    // pkCode is a form field next to data, not a parameter inside it. cmd and member are filled in
    // below, once the data is known to be readable.
    Call c{rq, parseData(rq.form.value(QStringLiteral("data")), &ok), QString(),
           rq.form.value(QStringLiteral("pkCode")), nullptr};
    if (!ok)
        return answer(Reply::fail(QStringLiteral("参数格式错误")), note);
    c.cmd = c.param(QStringLiteral("cmd"));
    c.member = sessionMember(c.pkCode);
    for (const Command& cmd : kCommands) {
        if (c.cmd != QLatin1String(cmd.cmd))
            continue;
        // Commands marked needsSession may therefore use c.member without a test; the others must
        // expect null. As this comes before takeFailFirst, a request without a session gets -1 in
        // either case.
        if (cmd.needsSession && !c.member)
            return answer(Reply::expired(kNoSession), note);
        if (takeFailFirst(c.cmd))
            return answer(Reply::fail(QStringLiteral("服务暂不可用")), note);
        return answer((this->*cmd.fn)(c), note);
    }
    return answer(Reply::fail(QStringLiteral("未知命令")), note);
}

// Checks the name and password, then the device, and opens a session. The session is a new entry,
// so the member's earlier tokens stay valid.
HttpAnswer ProtocolServer::pathLogin(const http::Request& rq, QString* note) {
    bool ok = true;
    const QJsonObject p = parseData(rq.form.value(QStringLiteral("data")), &ok);
    const QString login = valueText(p.value(QStringLiteral("loginID")));
    const QString password = valueText(p.value(QStringLiteral("password")));
    const QString device = valueText(p.value(QStringLiteral("deviceCode")));
    const auto m = memberByLogin(login);
    // Unknown account and wrong password get the same message. An empty password is refused even
    // if the member's own is empty.
    if (!ok || !m || m->password != password || password.isEmpty())
        return answer(Reply::fail(QStringLiteral("用户名或密码错误")), note);
    // A member bound to one device cannot log in from another. Code "3" marks this case, and
    // cmdCheckCode can bind the new device, after which the login succeeds.
    if (!m->deviceCode.isEmpty() && m->deviceCode != device)
        return answer(Reply::fail(QStringLiteral("该账号已绑定其他设备，是否绑定新设备？"),
                                  QJsonObject{{QStringLiteral("code"), QStringLiteral("3")}}),
                      note);
    // The first login binds the device. An empty deviceCode leaves the member unbound, and the
    // next login may bind.
    if (m->deviceCode.isEmpty())
        m->deviceCode = device;
    const QString token = newToken();
    // The id is stored rather than the member, which sessionMember looks up on each request.
    sessions_.insert(token, m->sysId());
    QJsonObject session;
    session.insert(QStringLiteral("pkCode"), token);
    for (const char* k : {"memberId", "memberSysId", "userName", "nickName", "mobile"})
        session.insert(QLatin1String(k), m->text(QLatin1String(k)));
    return answer(Reply::ok(session, QStringLiteral("登录成功")), note);
}

HttpAnswer ProtocolServer::pathLogout(const http::Request& rq, QString* note) {
    // Removing an unknown token does nothing, so logging out twice succeeds both times.
    sessions_.remove(rq.form.value(QStringLiteral("pkCode")));
    return answer(Reply::ok(QJsonObject(), QStringLiteral("退出成功")), note);
}

// The client's heartbeat: returns the unread count and now and then adds a message, so that the
// count changes.
HttpAnswer ProtocolServer::pathHeart(const http::Request& rq, QString* note) {
    const auto m = sessionMember(rq.form.value(QStringLiteral("pkCode")));
    if (!m)
        return answer(Reply::expired(kNoSession), note);
    ++m->beats;
    // With beatsPerMessage_ at 3, the beats 3, 6, 9 add a message. It goes to the front, and
    // before the count below, so the same answer already includes it. The counter for the ids is
    // shared by all members.
    if (m->beats % beatsPerMessage_ == 0)
        m->messages.prepend(newMessage(QStringLiteral("n%1").arg(nextMessageId_++), nowText()));
    return answer(Reply::ok(QJsonObject{{QStringLiteral("unreadMsgCount"), QString::number(m->unreadMsgCount())}}),
                  note);
}

// The photos of the member's papers; upload() notes them in the profile.
HttpAnswer ProtocolServer::pathUpload(const http::Request& rq, QString* note) {
    return upload(rq, true, note);
}

// The member's head photo, which pathDownload then returns.
HttpAnswer ProtocolServer::pathUploadPhoto(const http::Request& rq, QString* note) {
    return upload(rq, false, note);
}

// Keeps the uploaded parts in memory with the member. identity chooses between the papers, which
// change the profile, and the head photo, which does not.
HttpAnswer ProtocolServer::upload(const http::Request& rq, bool identity, QString* note) {
    const auto m = sessionMember(rq.form.value(QStringLiteral("pkCode")));
    if (!m)
        return answer(Reply::expired(kNoSession), note);
    if (rq.files.isEmpty())
        return answer(Reply::fail(QStringLiteral("没有上传文件")), note);
    for (const http::FilePart& p : rq.files) {
        m->files.insert(p.name, p.data);
        // A text for the profile; no file is written here. Member 1001 sending a.jpg gets
        // /upload/1001/a.jpg, and a part without a file name uses its part name.
        const QString stored =
            QStringLiteral("/upload/%1/%2").arg(m->sysId(), p.fileName.isEmpty() ? p.name : p.fileName);
        if (!identity) {
            // With several parts the last one becomes the photo.
            m->headPhoto = p.data;
        } else if (p.name == QLatin1String("imgDriver")) {
            m->profile.insert(QStringLiteral("imgDriver"), stored);
        } else if (p.name == QLatin1String("imgIdFront")) {
            // The part is called imgIdFront, but the profile key is imgIdNumber. Parts with other
            // names are kept in files without a mark in the profile.
            m->profile.insert(QStringLiteral("imgIdNumber"), stored);
        }
    }
    if (identity)
        m->profile.insert(QStringLiteral("handleState"), QStringLiteral("1"));
    return answer(Reply::ok(QJsonObject(), QStringLiteral("上传成功")), note);
}

// Returns a member's head photo as image bytes rather than a Reply, so it writes the log note
// itself. Refusals are still JSON.
HttpAnswer ProtocolServer::pathDownload(const http::Request& rq, QString* note) {
    const auto session = sessionMember(rq.form.value(QStringLiteral("pkCode")));
    if (!session)
        return answer(Reply::expired(kNoSession), note);
    bool ok = true;
    const QJsonObject p = parseData(rq.form.value(QStringLiteral("data")), &ok);
    // The parameter is called memberId but is looked up as a memberSysId. If it is empty, the
    // form's memberSysId counts, and after that the session's own member.
    QString sysId = valueText(p.value(QStringLiteral("memberId")));
    if (sysId.isEmpty())
        sysId = rq.form.value(QStringLiteral("memberSysId"));
    const auto m = sysId.isEmpty() ? session : memberBySysId(sysId);
    if (!m)
        return answer(Reply::fail(QStringLiteral("会员不存在")), note);
    const QByteArray jpeg = m->headPhoto.isEmpty() ? generatedPhoto(*m) : m->headPhoto;
    *note = QStringLiteral("%1 photo of %2 (%3 bytes)")
                .arg(m->headPhoto.isEmpty() ? QStringLiteral("generated") : QStringLiteral("uploaded"), m->sysId())
                .arg(jpeg.size());
    return HttpAnswer{200, "image/jpeg", jpeg};
}

// The page the share passes on: where the application would be downloaded from.
HttpAnswer ProtocolServer::pathAppDownload(const http::Request&, QString* note) {
    *note = QStringLiteral("download page");
    // The texts are adjacent literals, which the compiler joins into one together with the
    // version.
    return HttpAnswer{200, "text/html; charset=utf-8",
                      "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width\"><title>澜途达租赁</title></head>\n"
                      "<body><h1>澜途达租赁</h1><p>电动汽车分时租赁与充电桩预约。</p>"
                      "<p>本地测试服务器 kvr-server 版本 " KVR_VERSION
                      "：这里没有可下载的安装包。</p></body></html>\n"};
}

QByteArray ProtocolServer::generatedPhoto(const Member& m) const {
    // A head-and-shoulders silhouette on a colour of the member's own (shapes only: no fonts needed).
    const QByteArray h = QCryptographicHash::hash(m.sysId().toUtf8(), QCryptographicHash::Md5);
    // The first byte of the hash picks the hue: 128 gives 128 * 360 / 256 = 180, and 255 gives
    // 358, within the 0 to 359 that fromHsv takes. The cast matters because char may be signed.
    // The same id gives the same colour each time.
    const QColor bg = QColor::fromHsv(quint8(h[0]) * 360 / 256, 90, 225);
    QImage img(190, 190, QImage::Format_RGB32);
    img.fill(bg);
    {
        // In a block of its own, so that the painter has finished with the image before it is
        // saved.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QPointF(95, 72), 38, 38);
        // The body is centred under the head at x 95 and reaches down to y 248. The image ends at
        // 190, which cuts the ellipse off at the shoulders.
        p.drawEllipse(QRectF(25, 118, 140, 130));
    }
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 85);
    return out;
}

// ---------------------------------------------------------------------------------------
// Commands

bool ProtocolServer::codeValid(const QString& mobile, const QString& code) const {
    // One code serves all mobiles, but it counts for a mobile only after cmdSendCode has issued
    // it. The check does not use the issue up; commands that want that remove the mobile
    // themselves.
    return !code.isEmpty() && code == smsCode_ && issuedCodes_.contains(mobile);
}

// 30001: {apkType} -> {apkVersion, downloadUrl}
Reply ProtocolServer::cmdVersion(Call&) {
    QJsonObject d;
    d.insert(QStringLiteral("apkVersion"), apkVersion_);
    d.insert(QStringLiteral("downloadUrl"), QStringLiteral("https://127.0.0.1:%1/app/manifest.plist").arg(port()));
    return Reply::ok(d);
}

// 10007: {mobile, isRegister} -> {code: "1"}
Reply ProtocolServer::cmdSendCode(Call& c) {
    // No message is sent: the mobile is noted as having a code, which codeValid later asks for.
    const QString mobile = c.param(QStringLiteral("mobile"));
    if (!isMobile(mobile))
        return Reply::fail(QStringLiteral("手机号格式不正确"));
    const bool registered = memberByMobile(mobile) != nullptr;
    // Registering needs a mobile that is still free; any other use, such as a password reset,
    // needs a registered one.
    if (c.param(QStringLiteral("isRegister")) == QLatin1String("1")) {
        if (registered)
            return Reply::fail(QStringLiteral("该手机号已注册"));
    } else if (!registered) {
        return Reply::fail(QStringLiteral("该手机号未注册"));
    }
    issuedCodes_.insert(mobile);
    // The "1" is a fixed value and does not pass on smsCode_.
    return Reply::ok(QJsonObject{{QStringLiteral("code"), QStringLiteral("1")}}, QStringLiteral("验证码已发送"));
}

// 10002: {mobile, code, password, deviceCode} -> creates the member
Reply ProtocolServer::cmdRegister(Call& c) {
    // Nothing is created until all checks have passed. It opens no session; the new member still
    // has to log in.
    const QString mobile = c.param(QStringLiteral("mobile"));
    const QString password = c.param(QStringLiteral("password"));
    if (!isMobile(mobile))
        return Reply::fail(QStringLiteral("手机号格式不正确"));
    if (memberByMobile(mobile))
        return Reply::fail(QStringLiteral("该手机号已注册"));
    if (!codeValid(mobile, c.param(QStringLiteral("code"))))
        return Reply::fail(QStringLiteral("验证码错误"));
    if (password.isEmpty())
        return Reply::fail(QStringLiteral("密码不能为空"));

    // The new id is one above the highest, and 1001 at the least: members 1001 and 1003 lead to
    // 1004. An id that is not a number converts to 0 and has no effect.
    int maxId = 1000;
    for (const auto& m : members_)
        maxId = qMax(maxId, m->sysId().toInt());
    const int id = maxId + 1;
    auto m = std::make_shared<Member>();
    // All keys are entered empty first, so a new profile has the shape of a loaded one; the values
    // below then overwrite some of them.
    for (const QString& k : kMemberKeys)
        m->profile.insert(k, QString());
    m->profile.insert(QStringLiteral("handleState"), QStringLiteral("0"));
    m->profile.insert(QStringLiteral("integral"), QStringLiteral("0"));
    m->profile.insert(QStringLiteral("memberLevel"), QStringLiteral("普通会员"));
    // For id 1004 this is 20160000 + 1004, so M20161004.
    m->profile.insert(QStringLiteral("memberId"), QStringLiteral("M%1").arg(20160000 + id));
    m->profile.insert(QStringLiteral("memberSysId"), QString::number(id));
    m->profile.insert(QStringLiteral("mobile"), mobile);
    // The mobile serves as account name until cmdChangeName sets another.
    m->profile.insert(QStringLiteral("userName"), mobile);
    m->profile.insert(QStringLiteral("nickName"), QStringLiteral("用户") + mobile.right(4));
    m->profile.insert(QStringLiteral("auditState"), QStringLiteral("0"));
    // A new member has no card yet: the profile carries no cardType at all.
    m->profile.remove(QStringLiteral("cardType"));
    m->password = password;
    m->deviceCode = c.param(QStringLiteral("deviceCode"));
    members_.append(m);
    // The code is used up; another use needs a new cmdSendCode.
    issuedCodes_.remove(mobile);
    return Reply::ok(QJsonObject{{QStringLiteral("memberSysId"), m->sysId()}}, QStringLiteral("注册成功"));
}

// 10006: {member: {userName | nickName, memberSysId}}
Reply ProtocolServer::cmdChangeName(Call& c) {
    // These values sit one level down, in a "member" object, so c.param() cannot reach them.
    const QJsonObject member = c.params.value(QStringLiteral("member")).toObject();
    const QString sysId = valueText(member.value(QStringLiteral("memberSysId")));
    // The id must be the session's own: a member can rename no one else.
    if (sysId != c.member->sysId())
        return Reply::fail(QStringLiteral("会员信息不符"));
    // Presence is tested apart from content, so an absent name is left alone while an empty one is
    // refused.
    const bool hasUser = member.contains(QStringLiteral("userName"));
    const bool hasNick = member.contains(QStringLiteral("nickName"));
    if (!hasUser && !hasNick)
        return Reply::fail(QStringLiteral("参数错误"));
    if (hasUser) {
        const QString name = valueText(member.value(QStringLiteral("userName"))).trimmed();
        if (name.isEmpty())
            return Reply::fail(QStringLiteral("账号不能为空"));
        // memberByLogin also compares mobiles, so a name equal to another member's mobile is
        // refused too. The member's own present name or mobile is allowed.
        const auto other = memberByLogin(name);
        if (other && other != c.member)
            return Reply::fail(QStringLiteral("该账号已存在"));
        c.member->profile.insert(QStringLiteral("userName"), name);
    }
    if (hasNick) {
        const QString name = valueText(member.value(QStringLiteral("nickName"))).trimmed();
        if (name.isEmpty())
            return Reply::fail(QStringLiteral("昵称不能为空"));
        c.member->profile.insert(QStringLiteral("nickName"), name);
    }
    return Reply::ok(QJsonObject(), QStringLiteral("修改成功"));
}

// 10008: {mobile, code, deviceCode} -> binds the member to deviceCode
Reply ProtocolServer::cmdCheckCode(Call& c) {
    // Needs no session: it is the way out for a member whom pathLogin refused because of the
    // device.
    const QString mobile = c.param(QStringLiteral("mobile"));
    const auto m = memberByMobile(mobile);
    if (!m)
        return Reply::fail(QStringLiteral("该手机号未注册"));
    if (!codeValid(mobile, c.param(QStringLiteral("code"))))
        return Reply::fail(QStringLiteral("验证码错误"));
    const QString device = c.param(QStringLiteral("deviceCode"));
    // Without a deviceCode the code is merely checked and the binding stays. The code remains
    // issued, so cmdResetPassword can still use it.
    if (!device.isEmpty())
        m->deviceCode = device;
    return Reply::ok(QJsonObject(), QStringLiteral("验证成功"));
}

// 10010: {newPassword, oldPassword}; the member from the session
Reply ProtocolServer::cmdChangePassword(Call& c) {
    // The old password is asked for even though the session already names the member. Open
    // sessions are not ended by the change.
    if (c.param(QStringLiteral("oldPassword")) != c.member->password)
        return Reply::fail(QStringLiteral("旧密码不正确"));
    const QString pw = c.param(QStringLiteral("newPassword"));
    if (pw.isEmpty())
        return Reply::fail(QStringLiteral("新密码不能为空"));
    c.member->password = pw;
    return Reply::ok(QJsonObject(), QStringLiteral("修改成功"));
}

// 10011: {mobile, password, code}
Reply ProtocolServer::cmdResetPassword(Call& c) {
    // For a member who cannot log in: the issued code takes the place of the old password.
    const QString mobile = c.param(QStringLiteral("mobile"));
    const auto m = memberByMobile(mobile);
    if (!m)
        return Reply::fail(QStringLiteral("该手机号未注册"));
    if (!codeValid(mobile, c.param(QStringLiteral("code"))))
        return Reply::fail(QStringLiteral("验证码错误"));
    const QString pw = c.param(QStringLiteral("password"));
    if (pw.isEmpty())
        return Reply::fail(QStringLiteral("密码不能为空"));
    m->password = pw;
    // Done after the password is set, so an attempt refused for an empty password does not use up
    // the code.
    issuedCodes_.remove(mobile);
    return Reply::ok(QJsonObject(), QStringLiteral("密码重置成功"));
}

// 10005: {memberSysId} -> {member: {...32 keys}}
Reply ProtocolServer::cmdProfile(Call& c) {
    // Without an id the session's own member is meant.
    const QString sysId = c.param(QStringLiteral("memberSysId"));
    const auto m = sysId.isEmpty() ? c.member : memberBySysId(sysId);
    if (!m)
        return Reply::fail(QStringLiteral("会员不存在"));
    return Reply::ok(QJsonObject{{QStringLiteral("member"), m->profile}});
}

// 40007 and 40010: see Fleet.
Reply ProtocolServer::cmdCars(Call& c) {
    return fleet_->carList(c);
}
Reply ProtocolServer::cmdStations(Call& c) {
    // Runs before the list is built, so that its changes already show in this answer.
    releaseExpiredPiles();
    return fleet_->stationList(c);
}

namespace {
// A car's comments, made from its listed rating (reViewValue), which is their average: the
// list's stars and the car page's agree. Two idle cars near the district's middle have
// many and few (23 to page through, 2), every other rated car 10, an unrated one none;
// their scores spread over 0 to 5 around the average, and some come without nick name or
// text.
QJsonArray carComments(const QString& vin, const QString& rating) {
    bool rated = false;
    const double average = std::clamp(rating.trimmed().toDouble(&rated), 0.0, 5.0);
    const int n = !rated                                      ? 0
                  : vin == QLatin1String("LKVRS16E000001000") ? 23
                  : vin == QLatin1String("LKVRS16E000001001") ? 2
                                                              : 10;
    QList<int> scores;
    int sum = 0;
    for (int i = 1; i <= n; ++i) {
        // Ten comments start as 1 2 3 4 5 0 1 2 3 4, with the sum 25.
        scores << i % 6;
        sum += i % 6;
    }
    // Levelled a point at a time to the total the average asks for.
    const int total = int(std::lround(average * n));
    // Ends because total lies between 0 and 5 * n: while the sum is too low some score is below 5,
    // and while it is too high some score is above 0. An average of 4.5 over ten comments asks for
    // 45, so 20 points are added, leaving five 4s and five 5s.
    while (sum != total) {
        const bool up = sum < total;
        // Raising the lowest or lowering the highest keeps the scores within 0 to 5.
        auto it = up ? std::min_element(scores.begin(), scores.end()) : std::max_element(scores.begin(), scores.end());
        *it += up ? 1 : -1;
        sum += up ? 1 : -1;
    }
    QJsonArray all;
    // The number of a comment is also its day in November, so n must not exceed 30. Every seventh
    // has no nick name and every fifth no text.
    for (int i = 1; i <= n; ++i)
        all.append(QJsonObject{
            {QStringLiteral("createDT"), QStringLiteral("2026-11-%1 18:30:00").arg(i, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("nickName"), i % 7 ? QStringLiteral("会员%1").arg(i) : QString()},
            {QStringLiteral("reViewValue"), QString::number(scores[i - 1])},
            {QStringLiteral("reViewTxt"), i % 5 ? QStringLiteral("车况不错，第%1次用车很顺利").arg(i) : QString()},
            {QStringLiteral("memberId"), QString::number(2000 + i)},
            {QStringLiteral("memberSysId"), QString::number(3000 + i)},
            {QStringLiteral("vin"), vin}});
    return all;
}
} // namespace

// 70003: {vin, paging, pageIndex, pageSize} -> {avgReViewValue, list}
Reply ProtocolServer::cmdComments(Call& c) {
    // The comments are made anew for each request; the same car and rating give the same list, so
    // the pages fit together.
    const QString vin = c.param(QStringLiteral("vin"));
    const FleetCar* car = fleet_->car(vin);
    // An unknown vin is no error: it gives an empty list and the average "0".
    const QJsonArray all =
        car ? carComments(vin, valueText(car->record.value(QStringLiteral("reViewValue")))) : QJsonArray();
    // Taken over all comments, not the page, so the average is the same on every page.
    double sum = 0;
    for (const QJsonValue& v : all)
        sum += v.toObject().value(QStringLiteral("reViewValue")).toString().toDouble();
    // Pages count from 1. A missing or unreadable number converts to 0 and becomes 1, for the
    // index and the size alike.
    const int index = std::max(1, c.param(QStringLiteral("pageIndex")).toInt());
    const int size = std::clamp(c.param(QStringLiteral("pageSize")).toInt(), 1, 100);
    QJsonArray list;
    // Page 3 of size 10 out of 23 takes the entries 20 to 22. A page past the end starts beyond
    // the limit and stays empty. The index is widened before multiplying, as a large one would
    // overflow an int.
    for (qsizetype i = qsizetype(index - 1) * size; i < std::min<qsizetype>(all.size(), qsizetype(index) * size); ++i)
        list.append(all[i]);
    return Reply::ok(QJsonObject{{QStringLiteral("avgReViewValue"),
                                  all.isEmpty() ? QStringLiteral("0") : QString::number(sum / all.size(), 'f', 1)},
                                 {QStringLiteral("list"), list}});
}

// 20009: {memberId} -> {pin}
Reply ProtocolServer::cmdPin(Call& c) {
    // Compared with the member's memberId, such as M20161004, not with the memberSysId that other
    // commands use.
    if (c.param(QStringLiteral("memberId")) != c.member->text(QStringLiteral("memberId")))
        return Reply::fail(QStringLiteral("会员信息不符"));
    // A member who registered here has no pin, since cmdRegister sets none.
    if (c.member->pin.isEmpty())
        return Reply::fail(QStringLiteral("尚未设置租车密码"));
    return Reply::ok(QJsonObject{{QStringLiteral("pin"), c.member->pin}});
}

// The whole list in its stored order, which has the messages added by the heartbeat in front,
// newest first.
Reply ProtocolServer::cmdMessages(Call& c) {
    return Reply::ok(QJsonObject{{QStringLiteral("list"), c.member->messages}});
}

// messageId may hold several ids separated by commas; empty pieces are skipped.
Reply ProtocolServer::cmdDeleteMessages(Call& c) {
    const QStringList ids = c.param(QStringLiteral("messageId")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto found = messageIndexes(c.member->messages, ids);
    // All or nothing: an id that is not this member's deletes none.
    if (ids.isEmpty() || !found)
        return Reply::fail(QStringLiteral("消息不存在"));
    // Removed from the back, since removing a row moves the later ones down. Repeated rows must
    // go, or the second removal would hit a neighbour: 1, 0, 1 is sorted to 1, 1, 0 and becomes 1,
    // 0. unique needs the sorting, as it drops equal neighbours only.
    QList<int> rows = *found;
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        c.member->messages.removeAt(row);
    return Reply::ok(QJsonObject(), QStringLiteral("删除成功"));
}

Reply ProtocolServer::cmdReadMessage(Call& c) {
    // The id is taken whole, without splitting at commas, so one message is marked per call.
    const auto found = messageIndexes(c.member->messages, {c.param(QStringLiteral("messageId"))});
    if (!found)
        return Reply::fail(QStringLiteral("消息不存在"));
    // A copy, which is why it is put back at the same index afterwards. Marking a read message
    // again changes nothing.
    QJsonObject m = c.member->messages.at(found->first()).toObject();
    m.insert(QStringLiteral("isRead"), QStringLiteral("0"));
    c.member->messages.replace(found->first(), m);
    return Reply::ok();
}

// The server's clock. now_ replaces the real time when it is set, so time-dependent answers can be
// made repeatable.
QDateTime ProtocolServer::now() const {
    const QDateTime t = now_ ? now_() : ServerTime::localWallClock(QDateTime::currentDateTimeUtc());
    // Cut to whole seconds: 12:00:05.750 becomes 12:00:05.000.
    return t.addMSecs(-t.time().msec());
}

// The present time as the text that messages carry in createTime.
QString ProtocolServer::nowText() const {
    return ServerTime::format(now());
}

} // namespace kvr::server
