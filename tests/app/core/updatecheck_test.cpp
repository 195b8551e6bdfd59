// The version check's own success rule: any answer counts unless its state
// is 0, and a missing or unreadable state reads as 0.
#include <gtest/gtest.h>

#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "platform/ActivityOverlay.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Runs the version check against canned answers and records what its completion is told. One test
// goes through answers that complete, with true or false, and checks the request that was sent;
// the other covers the expiry answer, which ends the session without a completion.
class UpdateCheckTest : public ServiceTest {};

TEST_F(UpdateCheckTest, SucceedsUnlessTheStateIsZero) {
    const struct {
        const char* name;
        Reply reply;
        bool ok;
    } cases[] = {
        {"state 1", Reply::raw(R"({"state":1,"data":{"version":"1.0"}})"), true},
        {"state 2, a failure for other commands", Reply::raw(R"({"state":2,"msg":"x"})"), true},
        {"negative state other than -1", Reply::raw(R"({"state":"-2"})"), true},
        {"state 0", Reply::raw(R"({"state":0,"msg":"服务器维护中"})"), false},
        {"state missing", Reply::raw(R"({"msg":"no state"})"), false},
        {"state not a number", Reply::raw(R"({"state":"abc"})"), false},
        {"no answer", Reply::status(500), false},
        {"dropped connection", Reply::drop(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.queueCmd("30001", c.reply);
        // The optional stays empty until the completion runs, which tells "not answered yet" from
        // false. The callback shares ownership, so a late answer still has somewhere to write if
        // the wait fails and the test returns.
        auto result = std::make_shared<std::optional<bool>>();
        DataService::checkUpdateWithBlock([result](bool ok, const QVariantMap&) { *result = ok; });
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        EXPECT_EQ(**result, c.ok);
    }
    const QList<RecordedRequest> sent = fake.commands("30001");
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first().json.value("apkType").toString(), "3");
}

TEST_F(UpdateCheckTest, SessionExpiryNeverCompletes) {
    signIn();
    fake.answerCmd("30001", Reply::expired());
    bool called = false;
    DataService::checkUpdateWithBlock([&](bool, const QVariantMap&) { called = true; });
    ASSERT_TRUE(waitForCommand("30001"));
    // With no completion to wait for, the overlay's disappearance marks the request's end; the
    // events run after it give a late callback its chance to show.
    ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
    processEvents(50);
    EXPECT_FALSE(called);
    EXPECT_FALSE(app->userSession().has_value());
}

} // namespace
