// Handing a link to the desktop: the answer comes from a real opener program's
// exit (or its still running after the grace), never from its mere start.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>

#include "LinkTaker.h"
#include "Ui.h"
#include "platform/Application.h"
#include "platform/Settings.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// Both markers lie below zero so they can't be mistaken for an exit code, which is never negative
// here.
constexpr int kMissing = -1;
constexpr int kRunning = -2;

// Each row runs one full hand-over: the opener is prepared, the link is sent, and the callback,
// the urlOpened signal and the opener's own record of links must agree. The callback and the
// signal are checked separately because they are two ways of hearing the same answer.
TEST(OpenURL, TheOpenersExitDecidesWhetherTheLinkWasTaken) {
    const struct {
        const char* name;
        int opener; // exit code, kMissing or kRunning
        QString link;
        bool taken;
    } cases[] = {
        {"exit 0", 0, "https://example.com/a?b=c%20d", true},
        {"usage error (1)", 1, "https://example.com/", false},
        {"no program for it (3)", 3, "tel:10086", false},
        {"action failed (4)", 4, "itms-services://?action=download-manifest", false},
        {"still running after the grace", kRunning, "https://example.com/", true},
        {"opener missing", kMissing, "https://example.com/", false},
        {"not a link", 0, "no scheme", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkTaker links;
        // kMissing also passes through std::max and becomes 0, so the prepared opener would
        // succeed. The false in that row therefore has to come from the path set just below, which
        // names no program.
        if (c.opener == kRunning)
            links.keepRunning();
        else
            links.answerWith(std::max(c.opener, 0));
        if (c.opener == kMissing)
            Settings::setOverride(Application::OpenerKey, "/nonexistent/xdg-open");
        // The spy is made anew for each row, so a count of one means one signal for this link and
        // not a total over the table.
        QSignalSpy opened(Application::shared(), &Application::urlOpened);
        std::optional<bool> answer;
        const QUrl url(c.link);
        Application::shared()->openURL(url, [&answer](bool taken) { answer = taken; });
        // The answer is still empty here even for a missing program or a text without a scheme.
        // Callers can rely on the callback coming after openURL has returned, and the hand-over is
        // counted as running until then.
        EXPECT_FALSE(answer) << "never answered inside the call";
        EXPECT_EQ(Application::shared()->handOversRunning(), 1);
        if (c.opener == kRunning) {
            // The clock must not move before the opener has really started and noted its link.
            // Otherwise the row would time a program that isn't running yet.
            ASSERT_TRUE(waitUntil([&] { return links.takenTexts().size() == 1; }));
            processEvents(100);
            // One millisecond short of the grace leaves the answer open and the next one closes
            // it, which pins the limit exactly.
            advance(Application::HandOverGraceMs - 1);
            EXPECT_FALSE(answer) << "not before the grace";
            advance(1);
        }
        ASSERT_TRUE(LinkTaker::settle());
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.taken);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().at(0).toUrl(), url);
        EXPECT_EQ(opened.first().at(1).toBool(), c.taken);
        // A refused link must leave no trace with the opener. For a taken one the encoded form is
        // compared, so %20 in the first row has to arrive as %20 and not as a blank.
        EXPECT_EQ(links.takenTexts(), c.taken ? QStringList{QString::fromLatin1(url.toEncoded())} : QStringList{});
        // A running opener that ends later changes nothing.
        links.letRunningEnd();
        processEvents(300);
        EXPECT_EQ(opened.size(), 1);
    }
}

// The desktop portal as a sandboxed client meets it: OpenURI answers with a
// request object whose Response says 0 (taken), 1 (cancelled) or 2 (failed).
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")
public:
    // RefuseCall answers the method call itself with an error. Silent returns a request path as
    // usual but never sends the Response that should follow.
    enum Mode { Respond, RefuseCall, Silent };
    Mode mode = Respond;
    uint response = 0;
    QStringList uris;

public Q_SLOTS:
    // Qt fills the trailing QDBusMessage with the incoming call. It is not part of the D-Bus
    // signature, and it gives the slot the sender's name and a way to reply by hand.
    QDBusObjectPath OpenURI(const QString&, const QString& uri, const QVariantMap& options, const QDBusMessage& call) {
        uris << uri;
        // The request path is built from the caller's unique bus name without its colon and with
        // dots as underscores: ":1.42" becomes "1_42". The client can work out the same path from
        // its own name and token.
        QString sender = call.service().mid(1);
        sender.replace('.', '_');
        const QString path =
            "/org/freedesktop/portal/desktop/request/" + sender + "/" + options.value("handle_token").toString();
        if (mode == RefuseCall) {
            // Marking the reply as delayed keeps Qt from sending the return value, so the error is
            // the one reply the caller gets and the empty path is dropped.
            call.setDelayedReply(true);
            m_bus.send(call.createErrorReply(QDBusError::AccessDenied, "not allowed"));
            return {};
        }
        // The Response goes out before the method returns, so it is on the bus ahead of the reply
        // that carries the path. A client that subscribes only after reading the reply would miss
        // it.
        if (mode == Respond)
            m_bus.send(QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response")
                       << response << QVariantMap());
        return QDBusObjectPath(path);
    }

public:
    explicit FakePortal(QDBusConnection bus) : m_bus(bus) {}

private:
    QDBusConnection m_bus;
};

TEST(OpenURL, ThePortalsAnswerDecidesInASandbox) {
    // A named connection keeps the portal's traffic apart from the default session connection, and
    // it can be closed at the end without touching that one.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
    ASSERT_TRUE(bus.isConnected()) << "needs a session bus (scripts/test-session.sh)";
    FakePortal portal(bus);
    // The object is registered before the service name, so whoever finds the name also finds
    // something behind it.
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));
    Settings::setOverride(Application::OpenerKey, "portal");
    const struct {
        const char* name;
        FakePortal::Mode mode;
        uint response;
        bool taken;
    } cases[] = {
        {"opened", FakePortal::Respond, 0, true},
        {"cancelled by the member", FakePortal::Respond, 1, false},
        {"failed", FakePortal::Respond, 2, false},
        {"call refused", FakePortal::RefuseCall, 0, false},
        {"no answer within the grace", FakePortal::Silent, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        portal.mode = c.mode;
        portal.response = c.response;
        // One portal serves the whole table, so its mode, response and list of links are set again
        // for each row.
        portal.uris.clear();
        std::optional<bool> answer;
        Application::shared()->openURL(QUrl("https://example.com/x?y=1"), [&answer](bool taken) { answer = taken; });
        // Waiting for the call to arrive first proves the silence is the portal's. The answer then
        // comes from the elapsed grace and counts as taken; the row's response value is never
        // sent.
        if (c.mode == FakePortal::Silent) {
            ASSERT_TRUE(waitUntil([&] { return portal.uris.size() == 1; }));
            processEvents(100);
            EXPECT_FALSE(answer);
            advance(Application::HandOverGraceMs);
        }
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.taken);
        EXPECT_EQ(portal.uris, QStringList{"https://example.com/x?y=1"});
    }
    bus.unregisterService("org.freedesktop.portal.Desktop");
    QDBusConnection::disconnectFromBus("fake-portal");
}

} // namespace

#include "open_url_test.moc"
