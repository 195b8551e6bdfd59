// kvr-server's logic: a small stateful server of the client's protocol with sample data.
//
// Every request is a POST of a form (fields data, pkCode, version) or a multipart form;
// every answer is {"state": 1 | 0 | -1, "msg": text, "data": ...}. State lives in memory.
//
// Adding a command: write one `Reply cmdXxx(Call&)` member function and add one line to the
// table kCommands in ProtocolServer.cpp. Adding a path: one `HttpAnswer pathXxx(...)`
// and one line in kPaths. Further sample data goes into sample-data.json and is read from
// sampleData() (the whole document) by the new command.
#pragma once

#include <QHash>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "tools/server/LocalServer.h"

namespace kvr::server {

class Fleet;

// A JSON value as a protocol text: numbers in decimal, true "1" and false "0", anything else "".
QString valueText(const QJsonValue& v);

// One answer of a command: {"state":state,"msg":msg,"data":data}.
struct Reply {
    int state = 1;
    QString msg;
    QJsonValue data = QJsonObject();

    static Reply ok(const QJsonValue& data = QJsonObject(), const QString& msg = QStringLiteral("操作成功"));
    static Reply fail(const QString& msg, const QJsonValue& data = QJsonValue::Null);
    static Reply expired(const QString& msg = QStringLiteral("登录超时，请重新登录"));
};

struct Member {
    QJsonObject profile; // the 32 keys of command 10005, all texts
    QString password;
    QString deviceCode;               // "" = not bound to a device yet
    QString pin;                      // rental PIN of command 20009, "" = none set
    QJsonArray messages;              // newest first: {id, title, content, isRead, type, createTime}
    QJsonArray reservations;          // command 60001's list
    QJsonArray rentals;               // every rental, newest last (Rentals.cpp); 60004 lists those not returned
    QJsonArray appeals;               // newest last: {sourceNum, createDT, reViewTxt, isHandle, handleDT, handleReply}
    int beats = 0;                    // heartbeats received
    QHash<QString, QByteArray> files; // uploaded pictures by part name
    QByteArray headPhoto;             // uploaded head photo (JPEG bytes), "" when none
    double balance = 0;  // available balance, yuan (cents exact: changed only in whole cents); a return is paid from it
    double deposit = 0;  // yuan
    QJsonArray vouchers; // command 20010's list

    QString sysId() const { return profile.value(QStringLiteral("memberSysId")).toString(); }
    QString mobile() const { return profile.value(QStringLiteral("mobile")).toString(); }
    QString text(const QString& key) const { return profile.value(key).toString(); }
    // The heartbeat's count: the messages with isRead "1".
    int unreadMsgCount() const;
};

// What a path answers.
struct HttpAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArray location; // sent as the Location header when not empty (redirects)
};

// One request as a command sees it.
struct Call {
    const http::Request& http;
    QJsonObject params;             // the parsed `data` field
    QString cmd;                    // params["cmd"]
    QString pkCode;                 // the pkCode field
    std::shared_ptr<Member> member; // the session's member; null without a valid session

    QString param(const QString& key) const; // params[key] as text ("" when absent)
};

class ProtocolServer : public QObject {
    Q_OBJECT
public:
    // The 32 keys of the member object of command 10005, in order.
    static const QStringList kMemberKeys;

    explicit ProtocolServer(QObject* parent = nullptr); // loaded with the built-in sample data
    ~ProtocolServer() override;

    // The built-in sample data (tools/server/sample-data.json).
    static QByteArray builtInSampleData();
    // Replaces all state by the given sample data. False (state unchanged) on bad data.
    bool loadSampleData(const QByteArray& json, QString* error = nullptr);
    const QJsonObject& sampleData() const { return sample_; }

    // Limits of the connections and requests; set before listen().
    void setLimits(const http::Limits& limits) { limits_ = limits; }
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // Connections being served now.
    int activeConnections() const { return http_ ? http_->activeConnections() : 0; }
    QString baseUrl() const; // "http://HOST:PORT/"
    QString errorString() const;

    // apkVersion of command 30001; default KVR_VERSION.
    void setApkVersion(const QString& version) { apkVersion_ = version; }
    QString apkVersion() const { return apkVersion_; }
    // One line per request goes to the sink, control characters escaped; the default writes
    // to stderr; null = quiet. Requests are served on the server's threads, one at a time.
    void setLogSink(std::function<void(const QString&)> sink) { log_ = std::move(sink); }
    QString smsCode() const { return smsCode_; }

    // The server's "now": the machine's local wall clock as UTC fields (see platform/ServerTime),
    // whole seconds. Every time the server writes or compares comes from here; tests replace it.
    QDateTime now() const;
    void setNowFunction(std::function<QDateTime()> fn) { now_ = std::move(fn); }
    // now() as a server time text.
    QString nowText() const;
    // The hold of new reservations in seconds (--hold); unset: each kind's own hold.
    std::optional<int> holdSeconds() const { return hold_; }
    void setHoldSeconds(std::optional<int> seconds) { hold_ = seconds; }

    // A rental of the car begins now for m: listed as not returned (endTime "", rentState "3").
    // Returns the new rental.
    QJsonObject startRental(Member& m, const QJsonObject& car);
    // Yuan per started minute of a rental; the sample data's "rentalTariff", else 0.5.
    double rentalTariff() const { return rentalTariff_; }

    // State, for tests and for later commands.
    std::shared_ptr<Member> memberByMobile(const QString& mobile) const;
    std::shared_ptr<Member> memberBySysId(const QString& sysId) const;
    std::shared_ptr<Member> memberByLogin(const QString& loginId) const; // mobile or userName
    std::shared_ptr<Member> sessionMember(const QString& pkCode) const;
    int sessionCount() const { return int(sessions_.size()); }
    const Fleet& fleet() const { return *fleet_; }
    // The doors of a rental as the last successful 50004 left them (false: open or never sent).
    bool doorsClosed(const QString& rentNum) const { return doorsClosed_.value(rentNum); }
    // A top-up order: opened by 20003 (wallet) or 20007 (card), paid or
    // cancelled once on its checkout page.
    struct TopUpOrder {
        QString number;
        QString memberSysId;
        qint64 cents = 0;
        bool card = false;
        enum State { Pending, Paid, Cancelled } state = Pending;
    };
    // The order of that number as its checkout left it; none when no such order was opened.
    std::optional<TopUpOrder> topUpOrder(const QString& number) const {
        const auto it = orders_.constFind(number);
        return it == orders_.constEnd() ? std::nullopt : std::optional<TopUpOrder>(*it);
    }
    // Replaces the sample cars by count generated ones (see generatedCars in Fleet.h).
    void useGeneratedCars(int count);
    // Ends the holds and lock windows that are over at now(): a hold's car is free again, a
    // lock window's car is rented by its member.
    void settleReservations();

    // Articles that command 10012 lists (default 25); 0 lists none.
    void setNewsCount(int count) { newsCount_ = count; }
    // The first request of each of these commands answers 0 "服务暂不可用".
    void setFailFirst(const QStringList& cmds);

    // A request as its log line shows it: path, cmd, the parameters with the values of secret
    // keys masked (platform/Log's isSecretKey), the uploaded files' sizes; escaped for the log
    // (platform/Log's escapedForLog). Pure.
    static QString describeForLog(const http::Request& rq);

private:
    using CommandFn = Reply (ProtocolServer::*)(Call&);
    using PathFn = HttpAnswer (ProtocolServer::*)(const http::Request&, QString* logNote);
    struct Command {
        const char* cmd;
        bool needsSession;
        CommandFn fn;
    };
    struct Path {
        const char* path;
        PathFn fn;
    };
    static const Command kCommands[];
    static const Path kPaths[];

    HttpAnswer handle(const http::Request& request);

    // Paths.
    HttpAnswer pathService(const http::Request& rq, QString* note);
    HttpAnswer pathLogin(const http::Request& rq, QString* note);
    HttpAnswer pathLogout(const http::Request& rq, QString* note);
    HttpAnswer pathHeart(const http::Request& rq, QString* note);
    HttpAnswer pathUpload(const http::Request& rq, QString* note);
    HttpAnswer pathUploadPhoto(const http::Request& rq, QString* note);
    HttpAnswer pathDownload(const http::Request& rq, QString* note);
    HttpAnswer pathAppDownload(const http::Request& rq, QString* note);
    HttpAnswer pathNews(const http::Request& rq, QString* note);           // news/<id>.html, news/<id>.svg
    HttpAnswer pathWalletCheckout(const http::Request& rq, QString* note); // pay/wallet (Payments.cpp)
    HttpAnswer pathCardCheckout(const http::Request& rq, QString* note);   // pay/card

    // Commands (app/service.json).
    Reply cmdVersion(Call& c);           // 30001
    Reply cmdSendCode(Call& c);          // 10007
    Reply cmdRegister(Call& c);          // 10002
    Reply cmdChangeName(Call& c);        // 10006
    Reply cmdCheckCode(Call& c);         // 10008
    Reply cmdChangePassword(Call& c);    // 10010
    Reply cmdResetPassword(Call& c);     // 10011
    Reply cmdProfile(Call& c);           // 10005
    Reply cmdCars(Call& c);              // 40007
    Reply cmdStations(Call& c);          // 40010
    Reply cmdComments(Call& c);          // 70003
    Reply cmdPin(Call& c);               // 20009
    Reply cmdMessages(Call& c);          // 70001
    Reply cmdDeleteMessages(Call& c);    // 70002
    Reply cmdReadMessage(Call& c);       // 70005
    Reply cmdReservations(Call& c);      // 60001 (Reservations.cpp)
    Reply cmdReserve(Call& c);           // 50001
    Reply cmdCancelReservation(Call& c); // 50002
    Reply cmdOpenLock(Call& c);          // 50003
    Reply cmdRentals(Call& c);           // 60004
    Reply cmdDoors(Call& c);             // 50004 (Doors.cpp)
    Reply cmdPickUpTime(Call& c);        // 40009 (CarPage.cpp)
    Reply cmdRenter(Call& c);            // 70006 (CarPage.cpp)
    Reply cmdPiles(Call& c);             // 40011
    Reply cmdReservePile(Call& c);       // 50005
    Reply cmdCancelPile(Call& c);        // 50006
    Reply cmdOpenPile(Call& c);          // 50008
    // Pile reservations whose hold ran out end, freeing their piles.
    void releaseExpiredPiles();
    void setPileState(const QString& stationId, const QString& pileId, const QString& state);
    QString newReservationId() const;
    Reply cmdNews(Call& c);             // 10012
    Reply cmdServicePoints(Call& c);    // 40001
    Reply cmdInspection(Call& c);       // 90002
    Reply cmdInspectionSubmit(Call& c); // 90001

    // An inspected car: its items as 90002 lists them; a locked car refuses submissions.
    struct Inspection {
        QJsonArray items;
        bool locked = false;
    };
    bool loadInspections(const QJsonObject& sample, QString* error);
    QJsonObject newsItem(int id, const QString& host) const;
    bool takeFailFirst(const QString& cmd);
    Reply cmdAreas(Call& c); // 40003 (Fees.cpp)
    Reply cmdFee(Call& c);   // 50009 (Fees.cpp)
    // The rental store (Rentals.cpp).
    Reply cmdReturnCar(Call& c);     // 50007
    Reply cmdRentalsByTime(Call& c); // 60002
    Reply cmdRentalOrder(Call& c);   // 60003
    Reply cmdComment(Call& c);       // 70004
    Reply cmdAppeals(Call& c);       // 60006
    // Sample rentals and appeals with their ages ("startedAgo", "createdAgo", "handledAgo":
    // "6d12h30m") turned into times counted back from now.
    QJsonArray sampleRentals(const QJsonArray& list, const Member& m) const;
    QJsonArray sampleAppeals(const QJsonArray& list) const;
    // Payments.cpp: balance, top-up orders and their checkout pages, vouchers.
    Reply cmdAccount(Call& c);     // 20002
    Reply cmdWalletOrder(Call& c); // 20003
    Reply cmdCardOrder(Call& c);   // 20007
    Reply cmdVouchers(Call& c);    // 20010

    // The sample entry's balance, deposit and vouchers.
    static void loadPayments(Member& m, const QJsonObject& entry);
    Reply openTopUpOrder(Call& c, bool card, TopUpOrder** order);
    QString orderSign(const QString& orderNo, const QString& totalFee) const;
    HttpAnswer checkoutPage(const http::Request& rq, bool card, QString* note);

    HttpAnswer upload(const http::Request& rq, bool identity, QString* note);
    // The call's memberId is the session's own.
    bool isSessionMember(const Call& c) const;
    // The fleet car's state becomes `to` when it is `from` ("" = any).
    void setCarState(const QString& vin, const QString& from, const QString& to);
    bool codeValid(const QString& mobile, const QString& code) const;
    QByteArray generatedPhoto(const Member& m) const;
    static HttpAnswer answer(const Reply& r, QString* note);
    void writeLog(const QString& line) const; // line: already escaped

    std::unique_ptr<http::LocalServer> http_;
    http::Limits limits_;
    QHostAddress address_;
    QString error_;
    std::mutex mutex_; // one request at a time
    QJsonObject sample_;
    QList<std::shared_ptr<Member>> members_;
    std::unique_ptr<Fleet> fleet_;
    QHash<QString, QString> sessions_; // pkCode -> memberSysId
    QSet<QString> issuedCodes_;        // mobiles an SMS code was sent to
    QString smsCode_ = QStringLiteral("8888");
    int nextMessageId_ = 1; // ids of the messages the heartbeat adds
    int beatsPerMessage_ = 3;
    int nextRentalNo_ = 1; // numbers of the rentals startRental begins
    double rentalTariff_ = 0.5;
    QString apkVersion_;
    std::function<void(const QString&)> log_;
    std::function<QDateTime()> now_;
    QHash<QString, bool> doorsClosed_; // by rentNum: the last door command closed them
    std::optional<int> hold_;
    int newsCount_ = 25;
    QSet<QString> failFirst_;
    QHash<QString, Inspection> inspections_; // by VIN
    QHash<QString, TopUpOrder> orders_;      // by number (the card's tn is its number)
    int nextOrder_ = 1;
    QByteArray signKey_; // signs payInfo; new for every run
};

} // namespace kvr::server
