// kvr-server's 50004: the doors of the member's own rentals, the offline
// sample car, and requests that name no rental of the member.
#include "ProtocolServerFixture.h"

using namespace kvr::testtools;

// The rows run in order against one server, so each starts from the door state the row before
// left. Close, open, close leaves R201612170001 closed, and the five refused requests after that
// must keep it so.
TEST_F(ProtocolServerTest, DoorCommandsChangeTheRentalsDoorStateOnlyWhenTheyGoThrough) {
    const QString token = loginToken("13912345678", "123456");
    const QString other = loginToken("13712345678", "654321");
    const struct {
        const char* what;
        QString token, rentNum, isOpenDoor;
        int state;
        QString msg;
        bool closedAfter; // R201612170001's doors
    } cases[] = {
        {"close", token, "R201612170001", "1", 1, "车门已关闭", true},
        {"open", token, "R201612170001", "0", 1, "车门已打开", false},
        {"close again", token, "R201612170001", "1", 1, "车门已关闭", true},
        {"the offline car", token, "R201612170002", "0", 0, "车辆离线，请稍后再试", true},
        {"unknown rental", token, "R000", "0", 0, "没有该租车记录", true},
        {"no rental", token, "", "0", 0, "没有该租车记录", true},
        {"another member's rental", other, "R201612170001", "0", 0, "没有该租车记录", true},
        {"neither open nor close", token, "R201612170001", "2", 0, "参数错误", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The memberId is the same in all rows, also under the other member's token, so that row's
        // refusal follows from the session and not from the id sent.
        const QJsonObject a =
            cmd("50004", {{"isOpenDoor", c.isOpenDoor}, {"memberId", "M20160001"}, {"rentNum", c.rentNum}}, c.token);
        EXPECT_EQ(state(a), c.state);
        EXPECT_EQ(msg(a), c.msg);
        // The state is read from the server object, not from the answer, and for this rental even
        // when the row names another.
        EXPECT_EQ(server.doorsClosed("R201612170001"), c.closedAfter);
    }
    // The one command sent for this rental was refused because the car is offline, so it must not
    // count as closed.
    EXPECT_FALSE(server.doorsClosed("R201612170002"));
    // cmd is called without a token here, so an otherwise valid close request gets -1.
    EXPECT_EQ(state(cmd("50004", {{"isOpenDoor", "1"}, {"rentNum", "R201612170001"}})), -1) << "without a session";
}
