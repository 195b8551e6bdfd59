// The session's states as the login, logout, device binding and the server's
// expiry move it, and what it tells whoever watches.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "app/core/Session.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;
using State = Session::State;

namespace {

// Drives the shared Session through its states and compares them with the signals a spy recorded
// on the way. The steps of the first test build on each other: logout sends the token that begin
// stored, and the expiry answer needs the second begin to have a session to end. The other test
// watches the unread count in the same way and reads it back through AppDelegate.
class SessionTest : public ServiceTest {};

TEST_F(SessionTest, LoginLogoutBindingAndExpiryMoveTheStateAndSignalEachChange) {
    Session* s = Session::shared();
    QSignalSpy states(s, &Session::stateChanged);
    EXPECT_EQ(s->state(), State::None);
    EXPECT_EQ(s->token(), "");

    s->begin(sampleSession().toVariantMap(), "13912345678");
    EXPECT_EQ(s->state(), State::LoggedIn);
    EXPECT_EQ(s->token(), "TOKEN-1");
    EXPECT_EQ(s->memberId(), "M100");
    EXPECT_EQ(s->memberSysId(), "S200");
    EXPECT_EQ(s->loginName(), "13912345678");

    DataService::logout(); // the logout request still carries the token
    EXPECT_EQ(s->state(), State::LoggedOut);
    EXPECT_EQ(s->token(), "TOKEN-1") << "logging out keeps the session's data";
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_EQ(fake.last().pkCode, "TOKEN-1");

    s->beginDeviceBinding();
    EXPECT_EQ(s->state(), State::DeviceBinding);
    // Binding leaves data present but empty, whereas expiry below leaves no data at all.
    ASSERT_TRUE(s->data().has_value());
    EXPECT_TRUE(s->data()->isEmpty());

    s->begin(sampleSession().toVariantMap(), "13912345678");
    fake.answerCmd("10005", Reply::expired("登录超时，请重新登录"));
    DataService::requestData(DataService::urlFor(DataService::ServicePath), {{"cmd", "10005"}}, {});
    ASSERT_TRUE(waitUntil([&] { return s->state() == State::None; }));
    EXPECT_FALSE(s->data().has_value());

    QList<State> seen;
    // Each spy entry lists one signal's arguments, the new state first. The initial None is not
    // among them, as nothing had changed yet.
    for (const QList<QVariant>& args : states)
        seen << args.at(0).value<State>();
    EXPECT_EQ(seen,
              (QList<State>{State::LoggedIn, State::LoggedOut, State::DeviceBinding, State::LoggedIn, State::None}));
}

TEST_F(SessionTest, TheUnreadCountSignalsOnlyAChange) {
    Session* s = Session::shared();
    QSignalSpy counts(s, &Session::unreadCountChanged);
    s->setUnreadCount(3);
    s->setUnreadCount(3);
    s->setUnreadCount(0);
    // The calls 3, 3, 0 give two signals because the repeated 3 changes nothing.
    ASSERT_EQ(counts.size(), 2);
    EXPECT_EQ(counts.at(0).at(0).toInt(), 3);
    EXPECT_EQ(AppDelegate::shared()->newMessageCount(), 0);
}

} // namespace
