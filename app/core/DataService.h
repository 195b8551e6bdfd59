#pragma once
#include <QImage>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "app/core/AnswerReader.h"

class QWidget;

namespace kvr {

// A normalised answer: every leaf a text. Empty when there was no answer object.
using Answer = QVariantMap;
// Parameter object: text keys and (almost always) text values.
using Params = QVariantMap;
using Completion = std::function<void(bool ok, const Answer& answer)>;
// Picture parts of an upload, in the order they are sent.
using FileParts = QList<QPair<QString, QByteArray>>;

// One command as it is sent: where, and the parameter object with its "cmd".
// Only the subsystems' command functions build them (see DataService::command).
struct Command {
    QString url;
    Params parmes;
};

// Who asked for a request. The owner's part of a completion gets the owner
// and runs only while it lives; under a key, only for the newest request the
// owner sent under that key (a refresh supersedes the one still on its way).
template <class Owner>
struct Asker {
    Owner* owner;
    QString key;
};
template <class Owner>
Asker<Owner> keyed(Owner* owner, QString key) {
    return {owner, std::move(key)};
}
template <class Owner>
using OwnedCompletion = std::function<void(Owner* self, bool ok, const Answer& answer)>;

namespace RequestKeys {
// Marks a new request under the owner's key; returns its serial.
quint64 begin(QObject* owner, const QString& key);
// True while the owner lives and no newer request was begun under the key.
bool current(const QPointer<QObject>& owner, const QString& key, quint64 serial);
} // namespace RequestKeys

// Splits a completion into what must happen for every answer (`always`:
// toasts, follow-up commands, the session's bookkeeping) and the owner's
// part, which runs after it while the owner still wants the answer.
template <class Owner, class... Rest>
std::function<void(bool, const Answer&, Rest...)>
ownedPart(Asker<Owner> asker, std::function<void(Owner*, bool, const Answer&, Rest...)> block, Completion always) {
    static_assert(std::is_base_of_v<QObject, Owner>, "an owner is a QObject");
    QPointer<QObject> owner(asker.owner);
    const quint64 serial = RequestKeys::begin(asker.owner, asker.key);
    return [owner, key = std::move(asker.key), serial, block = std::move(block),
            always = std::move(always)](bool ok, const Answer& answer, Rest... rest) {
        if (always)
            always(ok, answer);
        if (block && RequestKeys::current(owner, key, serial))
            block(static_cast<Owner*>(owner.data()), ok, answer, std::forward<Rest>(rest)...);
    };
}

// The one client of the service's HTTP server, and the small services every
// screen reaches through it. Class operations only.
class DataService {
public:
    DataService() = delete;

    // Paths under the server's base address.
    static constexpr const char* ServicePath = "app/service.json";
    static constexpr const char* LoginPath = "auth/login.json";
    static constexpr const char* LogoutPath = "auth/logout.json";
    static constexpr const char* HeartPath = "hb/heart.json";
    static constexpr const char* UploadPath = "app/file/upload.json";
    static constexpr const char* UploadPhotoPath = "app/file/upload_photo.json";
    static constexpr const char* DownloadPath = "app/file/download";
    static constexpr const char* ProtocolVersion = "1.0";
    static QString urlFor(const char* path); // base address + path

    // A command to the service path: its number and its keys.
    static Command command(const char* cmd, Params keys = {});

    // Requests and answers.
    static void requestData(const QString& url, const Params& parmes, Completion block);
    // A request on behalf of `asker` (a screen, a cell, a feed): see Asker.
    template <class Owner>
    static void requestData(const QString& url, const Params& parmes, Asker<Owner> asker,
                            std::type_identity_t<OwnedCompletion<Owner>> block, Completion always = {}) {
        requestData(url, parmes, Completion(ownedPart<Owner>(std::move(asker), std::move(block), std::move(always))));
    }
    template <class Owner>
    static void requestData(const QString& url, const Params& parmes, Owner* owner,
                            std::type_identity_t<OwnedCompletion<Owner>> block, Completion always = {}) {
        requestData(url, parmes, Asker<Owner>{owner, {}}, std::move(block), std::move(always));
    }
    // requestData for a list answer: the completion gets the answer without
    // `data.list` and the records that list fills, read straight from the
    // body (see AnswerReader::readList). States, failures and session expiry
    // are handled exactly as requestData handles them.
    template <class Record>
    using ListCompletion = std::function<void(bool ok, const Answer& head, std::vector<Record> records)>;
    template <class Record>
    static void requestList(const QString& url, const Params& parmes, ListCompletion<Record> block) {
        auto records = std::make_shared<std::vector<Record>>();
        request(
            url, parmes,
            [records](const QByteArray& body, Answer* head) {
                return AnswerReader::readList(body, head, records.get());
            },
            [records, block](bool ok, const Answer& head) {
                if (block)
                    block(ok, head, std::move(*records));
            });
    }
    // The same, for a built command.
    static void requestData(const Command& c, Completion block) { requestData(c.url, c.parmes, std::move(block)); }
    template <class Owner>
    static void requestData(const Command& c, Asker<Owner> asker, std::type_identity_t<OwnedCompletion<Owner>> block,
                            Completion always = {}) {
        requestData(c.url, c.parmes, std::move(asker), std::move(block), std::move(always));
    }
    template <class Owner>
    static void requestData(const Command& c, Owner* owner, std::type_identity_t<OwnedCompletion<Owner>> block,
                            Completion always = {}) {
        requestData(c.url, c.parmes, Asker<Owner>{owner, {}}, std::move(block), std::move(always));
    }
    template <class Record, class Owner>
    using OwnedListCompletion =
        std::function<void(Owner* self, bool ok, const Answer& head, std::vector<Record> records)>;
    template <class Record, class Owner>
    static void requestList(const QString& url, const Params& parmes, Asker<Owner> asker,
                            std::type_identity_t<OwnedListCompletion<Record, Owner>> block, Completion always = {}) {
        requestList<Record>(url, parmes,
                            ListCompletion<Record>(ownedPart<Owner, std::vector<Record>>(
                                std::move(asker), std::move(block), std::move(always))));
    }
    template <class Record, class Owner>
    static void requestList(const QString& url, const Params& parmes, Owner* owner,
                            std::type_identity_t<OwnedListCompletion<Record, Owner>> block, Completion always = {}) {
        requestList<Record>(url, parmes, Asker<Owner>{owner, {}}, std::move(block), std::move(always));
    }
    template <class Record>
    static void requestList(const Command& c, ListCompletion<Record> block) {
        requestList<Record>(c.url, c.parmes, std::move(block));
    }
    template <class Record, class Owner>
    static void requestList(const Command& c, Asker<Owner> asker,
                            std::type_identity_t<OwnedListCompletion<Record, Owner>> block, Completion always = {}) {
        requestList<Record>(c.url, c.parmes, std::move(asker), std::move(block), std::move(always));
    }
    template <class Record, class Owner>
    static void requestList(const Command& c, Owner* owner,
                            std::type_identity_t<OwnedListCompletion<Record, Owner>> block, Completion always = {}) {
        requestList<Record>(c.url, c.parmes, Asker<Owner>{owner, {}}, std::move(block), std::move(always));
    }
    static QVariant filterNilOrNULL(const QJsonValue& value);
    static QString DataTOjsonString(const QVariant& object); // null text when not writable
    // Every integer from the server is read here: leading blanks, an optional
    // sign and digits (anything else counts as 0), clamped to the int range;
    // a text that reads as a number that is not finite counts as 0.
    static int integerValue(const QVariant& v);

    // Session.
    static QStringList getPkCode(); // pkCode, memberId, memberSysId
    // What every successful login does: keep the answer's session and the
    // login name it was opened with, reset the session-expiry count and
    // refresh the cached head photo.
    static void beginSession(const Answer& loginAnswer, const QString& loginName);
    // Sends a login (the login screen's and the programmatic one). A "success"
    // without a session (`data` an object with a non-empty pkCode) completes
    // as a failure with the client's own failure answer. On success, before
    // the completion and whether or not its screen still exists: the login is
    // remembered when `remember` says so, the session kept, the session-expiry
    // count reset and the cached head photo refreshed.
    static void requestLogin(const QString& name, const QString& passwd, std::function<bool()> remember,
                             Completion block);
    // The same on behalf of a screen: the bookkeeping runs regardless, the
    // owner's part only while the owner lives.
    template <class Owner>
    static void requestLogin(const QString& name, const QString& passwd, std::function<bool()> remember, Owner* owner,
                             std::type_identity_t<OwnedCompletion<Owner>> block) {
        requestLogin(name, passwd, std::move(remember),
                     Completion(ownedPart<Owner>(Asker<Owner>{owner, {}}, std::move(block), {})));
    }
    static void loginWithName(const QString& name, const QString& passwd, std::function<void(bool)> returnBlock);
    template <class Owner>
    static void loginWithName(const QString& name, const QString& passwd, Asker<Owner> asker,
                              std::type_identity_t<std::function<void(Owner* self, bool ok)>> returnBlock) {
        auto part = ownedPart<Owner>(
            std::move(asker),
            OwnedCompletion<Owner>(
                [returnBlock = std::move(returnBlock)](Owner* self, bool ok, const Answer&) { returnBlock(self, ok); }),
            {});
        loginWithName(name, passwd, [part = std::move(part)](bool ok) { part(ok, {}); });
    }
    template <class Owner>
    static void loginWithName(const QString& name, const QString& passwd, Owner* owner,
                              std::type_identity_t<std::function<void(Owner* self, bool ok)>> returnBlock) {
        loginWithName(name, passwd, Asker<Owner>{owner, {}}, std::move(returnBlock));
    }
    static void logout();
    // Requests sent and not yet answered (or failed).
    static int transfersRunning();
    static void jumpToLogin();

    // Uploads and the head photo.
    static void uploadFiles(const FileParts& files, const QString& url, Completion block);
    template <class Owner>
    static void uploadFiles(const FileParts& files, const QString& url, Owner* owner,
                            std::type_identity_t<OwnedCompletion<Owner>> block, Completion always = {}) {
        uploadFiles(files, url,
                    Completion(ownedPart<Owner>(Asker<Owner>{owner, {}}, std::move(block), std::move(always))));
    }
    static void getUserHeadImage(std::function<void(const QImage&)> block, bool isCleanCache);
    // The same for an owner: the picture reaches it only while it lives.
    template <class Owner>
    static void getUserHeadImage(Owner* owner,
                                 std::type_identity_t<std::function<void(Owner* self, const QImage&)>> block,
                                 bool isCleanCache) {
        static_assert(std::is_base_of_v<QObject, Owner>, "an owner is a QObject");
        getUserHeadImage(
            [owner = QPointer<QObject>(owner), block = std::move(block)](const QImage& img) {
                if (owner)
                    block(static_cast<Owner*>(owner.data()), img);
            },
            isCleanCache);
    }

    // Heartbeat.
    static void heartCheck();
    static void receiveMessageNotification();

    // Version.
    // 30001: the newest client for this platform (apkType 3). Answer:
    // data.apkVersion and data.downloadUrl, the installer's manifest.
    static Command versionCheck();
    // Sends versionCheck; ok is any state but 0 (a failure or no answer).
    static void checkUpdateWithBlock(Completion block);

    // Toasts, speech, device, flags.
    static void alertMessage(const QVariant& message); // invalid/null = missing
    // The `always` parts most requests share: a failure's msg toasted (or
    // any answer's), also once the screen that asked has gone.
    static void toastFailure(bool ok, const Answer& answer);
    static void toastMsg(bool ok, const Answer& answer);
    static void voiceFromString(const QString& text);
    static QString doDevicePlatform();
    static void persistentButtonEnabled(bool enabled, const QString& key);
    static bool buttonEnabledWithKeyString(const QString& key);
    static QWidget* drawLine(QWidget* view, qreal top);

    // The login answer's device-binding case: `data` is an object with code "3".
    static bool isDeviceBindingAnswer(const Answer& answer);

private:
    // Reads a body into its answer; false when it is not JSON.
    using BodyReader = std::function<bool(const QByteArray& body, Answer* answer)>;
    static void request(const QString& url, const Params& parmes, BodyReader read, Completion block);
};

} // namespace kvr
