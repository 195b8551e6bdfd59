/*
 * Exercises saving, reading and resetting the remembered login against a real Secret Service and
 * checks the stored item from outside, over plain D-Bus. The helpers readNow, resetNow and saveNow
 * make the callback interface blocking by spinning the event loop until a completion fills a local
 * optional. The fixture checks the session, takes the shared turn and clears the item, in that
 * order, so a test body starts from an empty keychain. Behaviour without a service needs another
 * bus address, so one test starts this same program again with a changed environment and judges it
 * by exit code and output.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include "KeychainTurn.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "platform/KeychainItem.h"
#include "platform/Settings.h"

// The Secret Service's transfer form of a secret: (session, parameters, value, content type).
struct WireSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};
// Lets a WireSecret travel inside a QVariant, as createItem() passes it. The D-Bus side needs a
// registration of its own, done in call().
Q_DECLARE_METATYPE(WireSecret)

QDBusArgument& operator<<(QDBusArgument& out, const WireSecret& secret) {
    // The structure brackets make this one D-Bus struct argument; without them the four values
    // would go out as separate arguments. The order is part of the wire format.
    out.beginStructure();
    out << secret.session << secret.parameters << secret.value << secret.contentType;
    out.endStructure();
    return out;
}

// The counterpart for reading. No test here reads a secret this way, but qDBusRegisterMetaType
// needs both operators to compile.
const QDBusArgument& operator>>(const QDBusArgument& in, WireSecret& secret) {
    in.beginStructure();
    in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    in.endStructure();
    return in;
}

namespace kvr {
namespace {

using Attributes = QMap<QString, QString>;

// The longest one wait may take, not a delay: qWaitFor returns as soon as its condition holds.
constexpr int kTimeoutMs = 20000;
const QString kSecrets = QStringLiteral("org.freedesktop.secrets");

// Looks at the Secret Service directly over D-Bus, as another program would,
// so the tests do not depend on how KeychainItem talks to it.
class SecretService {
public:
    static bool available() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecrets); }

    static QString defaultCollection() {
        const QDBusMessage reply = call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("Service"),
                                        QStringLiteral("ReadAlias"), {QStringLiteral("default")});
        // A reply without an object path gives an empty string here, not a crash, because value(0)
        // on a short list is an invalid QVariant.
        return reply.arguments().value(0).value<QDBusObjectPath>().path();
    }

    // Every item carrying our identifier, locked or not.
    static QStringList items() {
        // The search takes the identifier in force at the time of the call, so after an override
        // of that setting the same call looks for a different item.
        const QDBusMessage reply =
            call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("Service"), QStringLiteral("SearchItems"),
                 {QVariant::fromValue(Attributes{{QStringLiteral("generic"), KeychainItem::identifier()}})});
        QStringList paths;
        // SearchItems answers with two lists of paths, the unlocked items and the locked ones;
        // walking over the reply's arguments joins them.
        for (const QVariant& list : reply.arguments())
            for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(list))
                paths << path.path();
        return paths;
    }

    static Attributes attributes(const QString& item) {
        // Built by hand because call() puts the org.freedesktop.Secret prefix before the
        // interface, and Properties is a general D-Bus interface.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kSecrets, item, QStringLiteral("org.freedesktop.DBus.Properties"),
                                           QStringLiteral("Get"))
            << QStringLiteral("org.freedesktop.Secret.Item") << QStringLiteral("Attributes"));
        // Get wraps its answer in a variant. Inside it the string map is still undecoded D-Bus
        // data, which is why a qdbus_cast follows instead of a plain value().
        const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
        return qdbus_cast<Attributes>(value);
    }

    // Stores an item the way a different program would, under its own schema name.
    static bool createItem(const Attributes& attributes, const QByteArray& secret) {
        // CreateItem accepts a secret only with an open session. With the "plain" algorithm the
        // value crosses the bus unencrypted, so the secret's parameters can stay empty below.
        const QDBusMessage session =
            call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("Service"), QStringLiteral("OpenSession"),
                 {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        if (session.type() != QDBusMessage::ReplyMessage)
            return false;
        // OpenSession returns the algorithm's output first and the session path second, hence
        // value(1).
        const WireSecret wire{
            session.arguments().value(1).value<QDBusObjectPath>(), {}, secret, QStringLiteral("text/plain")};
        const QVariantMap properties{
            {QStringLiteral("org.freedesktop.Secret.Item.Label"), QStringLiteral("another program's login")},
            {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes)},
        };
        // The final true asks the service to replace an item with the same attributes instead of
        // adding a second one.
        const QDBusMessage created = call(defaultCollection(), QStringLiteral("Collection"),
                                          QStringLiteral("CreateItem"), {properties, QVariant::fromValue(wire), true});
        return created.type() == QDBusMessage::ReplyMessage;
    }

private:
    static QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments) {
        // A function-local static runs its initialiser once, at the first call and before any
        // message is built. Unregistered types could not be marshalled as arguments.
        static const bool registered = [] {
            qDBusRegisterMetaType<Attributes>();
            qDBusRegisterMetaType<WireSecret>();
            return true;
        }();
        Q_UNUSED(registered);
        QDBusMessage message = QDBusMessage::createMethodCall(
            kSecrets, path, QStringLiteral("org.freedesktop.Secret.") + interface, method);
        message.setArguments(arguments);
        // Blocks until the reply is in. A failure comes back as a message of another type than
        // ReplyMessage, which is what createItem() tests for.
        return QDBusConnection::sessionBus().call(message);
    }
};

// No value means that the completion did not come in time; a value that isEmpty() means that it
// came and there was no login. Tests check the two apart.
std::optional<RememberedLogin> readNow() {
    std::optional<RememberedLogin> result;
    // Declared after result, so it is destroyed first: a completion that comes after a time-out
    // finds its context gone and cannot write to the dead local.
    QObject context;
    KeychainItem::read(&context, [&](const RememberedLogin& login) { result = login; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, kTimeoutMs);
    return result;
}

// Empty when the reset did not finish in time; else whether it succeeded.
std::optional<bool> resetNow() {
    std::optional<bool> result;
    KeychainItem::reset([&](bool ok) { result = ok; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, kTimeoutMs);
    return result;
}

// Folds a time-out into false, so a caller cannot tell a refused save from one that did not
// finish.
bool saveNow(const QString& account, const QString& password) {
    std::optional<bool> result;
    KeychainItem::save(account, password, [&](bool ok) { result = ok; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, kTimeoutMs);
    return result.value_or(false);
}

// These tests replace the one remembered login, so they run only in the
// throw-away session of scripts/test-session.sh, and one at a time there even
// when the test runner starts several test processes at once.
class Keychain : public testing::Test {
protected:
    void SetUp() override {
        const QString session = qEnvironmentVariable("KVR_TEST_SESSION");
        // A fatal failure in SetUp keeps the test body from running, so outside the throw-away
        // session nothing gets as far as the reset below.
        ASSERT_FALSE(session.isEmpty()) << "run the tests through scripts/test-session.sh";
        ASSERT_TRUE(SecretService::available()) << "no Secret Service on the session bus";
        // These tests look at the item as the client writes it, under its own
        // identifier rather than their program's: programs of this suite take turns.
        ASSERT_TRUE(turn_.take(session));
        // Comes after the turn, since from here on this process touches the item that other test
        // programs use too, and before the reset, so that the reset clears the item under this
        // identifier.
        Settings::setOverride(QString::fromLatin1(Settings::KeychainIdentifier), QString());
        const std::optional<bool> cleared = resetNow();
        ASSERT_TRUE(cleared.has_value());
        ASSERT_TRUE(*cleared);
        ASSERT_TRUE(SecretService::items().isEmpty());
    }

private:
    // A member and not a local of SetUp, so that it lives through the test body as well.
    test::KeychainTurn turn_;
};

const QString kPhone = QStringLiteral("13812345678");
// Has characters of one, two, three and four UTF-8 bytes (a space, ä, 密, 🔑), so a wrong encoding
// or a byte count taken for a character count shows up.
const QString kPassword = QStringLiteral("pässwörd 密码 🔑");

TEST_F(Keychain, SavedLoginIsReadBackAndStoredUnderTheSharedAttributes) {
    bool saved = false, savedReported = false;
    KeychainItem::save(kPhone, kPassword, [&](bool ok) { saved = ok, savedReported = true; });
    std::optional<RememberedLogin> login;
    QObject context;
    KeychainItem::read(&context, [&](const RememberedLogin& l) { login = l; });
    // Checked before the event loop gets to run. Both operations are merely queued at this point.
    EXPECT_FALSE(savedReported) << "completions must run later, not inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.has_value(); }, kTimeoutMs));
    // Waiting for the read was enough: it was queued after the save, so the save has reported by
    // now.
    EXPECT_TRUE(saved);
    EXPECT_EQ(login->account, kPhone);
    EXPECT_EQ(login->password, kPassword);
    EXPECT_FALSE(login->isEmpty());

    const QStringList items = SecretService::items();
    ASSERT_EQ(items.size(), 1);
    // The slash keeps a collection whose name merely begins alike from matching, as ".../login2/1"
    // would match ".../login".
    EXPECT_TRUE(items.first().startsWith(SecretService::defaultCollection() + u'/')) << items.first().toStdString();
    const Attributes attributes = SecretService::attributes(items.first());
    // Compared with literals rather than KeychainItem::identifier(), so a changed identifier fails
    // here instead of agreeing with itself.
    EXPECT_EQ(attributes.value(QStringLiteral("generic")), QStringLiteral("QMPV3"));
    EXPECT_EQ(attributes.value(QStringLiteral("service")), QStringLiteral("myChainValues"));
    EXPECT_EQ(attributes.value(QStringLiteral("account")), kPhone);
}

// Another identifier is another item: neither sees nor removes the client's.
TEST_F(Keychain, TheIdentifierSettingNamesTheItem) {
    ASSERT_TRUE(saveNow(kPhone, kPassword));
    Settings::setOverride(QString::fromLatin1(Settings::KeychainIdentifier), QStringLiteral("QMPV3-other"));
    EXPECT_TRUE(readNow().value_or(RememberedLogin{QStringLiteral("x"), {}}).isEmpty());
    ASSERT_TRUE(saveNow(QStringLiteral("13900000002"), QStringLiteral("other")));
    // items() now searches for the other identifier, so the client's item, still stored, is not
    // counted.
    const QStringList other = SecretService::items();
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(SecretService::attributes(other.first()).value(QStringLiteral("generic")), QStringLiteral("QMPV3-other"));
    const std::optional<bool> reset = resetNow();
    ASSERT_TRUE(reset.has_value());

    // Back to the first identifier, whose login must have outlived both the save and the reset
    // made under the other one.
    Settings::setOverride(QString::fromLatin1(Settings::KeychainIdentifier), QString());
    const std::optional<RememberedLogin> login = readNow();
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->account, kPhone);
}

TEST_F(Keychain, SavingAgainReplacesTheEarlierLoginAndResetRemovesIt) {
    ASSERT_TRUE(saveNow(QStringLiteral("13900000001"), QStringLiteral("first")));
    ASSERT_TRUE(saveNow(kPhone, kPassword));
    // The two saves had different accounts, so replacement cannot depend on the account attribute
    // matching.
    EXPECT_EQ(SecretService::items().size(), 1);
    const std::optional<RememberedLogin> login = readNow();
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->account, kPhone);
    EXPECT_EQ(login->password, kPassword);

    const std::optional<bool> reset = resetNow();
    ASSERT_TRUE(reset.has_value());
    EXPECT_TRUE(*reset);
    EXPECT_TRUE(SecretService::items().isEmpty());
    const std::optional<RememberedLogin> after = readNow();
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(after->isEmpty());
}

// Six operations are queued without waiting in between, so their order rests on KeychainItem alone
// and not on the event loop's turns between calls.
TEST_F(Keychain, OperationsTakeEffectInCallOrder) {
    QStringList order;
    std::optional<RememberedLogin> afterReset, afterSave;
    QObject context;
    KeychainItem::save(QStringLiteral("13900000001"), QStringLiteral("old"), [&](bool) { order << "save"; });
    KeychainItem::reset([&](bool) { order << "reset"; });
    KeychainItem::read(&context, [&](const RememberedLogin& l) { afterReset = l, order << "read"; });
    KeychainItem::reset([&](bool) { order << "reset"; });
    KeychainItem::save(kPhone, kPassword, [&](bool) { order << "save"; });
    KeychainItem::read(&context, [&](const RememberedLogin& l) { afterSave = l, order << "read"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return afterSave.has_value(); }, kTimeoutMs));

    EXPECT_EQ(order, QStringList({"save", "reset", "read", "reset", "save", "read"}));
    // The first read follows save and reset and must find nothing; the second follows reset and
    // save and must find the new login. Any swap of neighbours around a read would change one of
    // these results.
    EXPECT_TRUE(afterReset->isEmpty());
    EXPECT_EQ(afterSave->account, kPhone);
    EXPECT_EQ(afterSave->password, kPassword);
}

TEST_F(Keychain, FindsAndReplacesAnItemWrittenUnderAnotherSchemaName) {
    // The schema name is stored as one more attribute, so a lookup that included it would miss
    // this item. The password's bytes are the UTF-8 form of "währung".
    ASSERT_TRUE(SecretService::createItem({{QStringLiteral("xdg:schema"), QStringLiteral("com.example.Other.Password")},
                                           {QStringLiteral("generic"), QStringLiteral("QMPV3")},
                                           {QStringLiteral("service"), QStringLiteral("myChainValues")},
                                           {QStringLiteral("account"), QStringLiteral("13700000007")}},
                                          QByteArrayLiteral("w\xc3\xa4hrung")));
    const std::optional<RememberedLogin> found = readNow();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->account, QStringLiteral("13700000007"));
    EXPECT_EQ(found->password, QStringLiteral("währung"));

    ASSERT_TRUE(saveNow(kPhone, kPassword));
    const QStringList items = SecretService::items();
    // One item, although the first was written under another schema name: the save replaced it
    // instead of putting a second beside it.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(SecretService::attributes(items.first()).value(QStringLiteral("account")), kPhone);
}

TEST_F(Keychain, ReadCompletionIsSkippedWhenItsContextIsGone) {
    ASSERT_TRUE(saveNow(kPhone, kPassword));
    bool orphanCalled = false;
    auto doomed = std::make_unique<QObject>();
    KeychainItem::read(doomed.get(), [&](const RememberedLogin&) { orphanCalled = true; });
    // Destroyed before the event loop runs, so the read's completion is still to come when its
    // context goes.
    doomed.reset();

    // Operations run in order, so once this read is back the first one has finished too.
    const std::optional<RememberedLogin> login = readNow();
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->account, kPhone);
    EXPECT_FALSE(orphanCalled);
}

// Run in a child process by the test below, with a session bus that does not exist.
TEST(KeychainWithoutService, DISABLED_Child) {
    const std::optional<RememberedLogin> before = readNow();
    ASSERT_TRUE(before.has_value());
    EXPECT_TRUE(before->isEmpty());
    // saveNow() gives false for a time-out too, while the reset below must have a value: it has to
    // report its failure, not just stay silent.
    EXPECT_FALSE(saveNow(kPhone, kPassword));
    const std::optional<bool> reset = resetNow();
    ASSERT_TRUE(reset.has_value());
    EXPECT_FALSE(*reset);
    // Read once more, since the refused save must not leave its login behind in memory.
    const std::optional<RememberedLogin> after = readNow();
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(after->isEmpty());
}

TEST(KeychainWithoutService, ReadsAsNoRememberedLogin) {
    QTemporaryDir nowhere;
    ASSERT_TRUE(nowhere.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A socket path inside a fresh, empty directory, so nothing can be listening there. It has to
    // be in place before the process starts, because Qt connects to the session bus once and keeps
    // that connection.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("no-bus")));
    QProcess child;
    child.setProcessEnvironment(environment);
    // The child's error output goes straight to this test's own, while its standard output stays
    // readable for the checks below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KeychainWithoutService.DISABLED_Child"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // Asked first, because an exit code means nothing after a crash.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches no test also exits with 0, so the summary line has to prove that the
    // child test really ran.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
} // namespace kvr
