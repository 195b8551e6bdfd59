// The telephone link: which texts make a tel: link at all, and the call's
// question, hand-over and the toasts for a text that is no number or a
// desktop that takes no tel: links.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "LinkTaker.h"
#include "Ui.h"
#include "platform/Application.h"
#include "platform/TelephoneLink.h"

using namespace kvr;
using namespace kvr::test;

namespace {

TEST(TelephoneLink, OnlyDigitsAndDialSignsMakeALink) {
    const struct {
        QString number, link;
    } cases[] = {
        {"13612345678", "tel:13612345678"},
        {"+86-136-1234-5678", "tel:+86-136-1234-5678"},
        {"*86#", "tel:*86%23"},
        {"内线8001", ""},
        {"", ""},
        {"+-*#", ""},
        {"136 1234 5678", ""},
        {"13612345678\n", ""},
        {"１３６", ""},
        {"tel:136", ""},
        {"136?body=x", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto& c : cases) {
        const QUrl url = TelephoneLink::url(c.number);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), c.link) << c.number.toStdString();
        if (!c.link.isEmpty())
            EXPECT_EQ(url.path(QUrl::FullyDecoded), c.number);
    }
}

TEST(TelephoneLink, TheMemberIsAskedBeforeTheDesktopDials) {
    const struct {
        const char* name;
        QString number;
        bool handler;
        QString press; // empty: no question expected
        QStringList links, toasts;
    } cases[] = {
        {"confirmed", "13612345678", true, "确定", {"tel:13612345678"}, {}},
        {"cancelled", "13612345678", true, "取消", {}, {}},
        {"no handler", "13612345678", false, "确定", {}, {TelephoneLink::noHandlerText()}},
        {"not a number", "内线8001", true, "", {}, {TelephoneLink::invalidNumberText()}},
        {"empty", "", true, "", {}, {TelephoneLink::invalidNumberText()}},
    };
    window();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a handler the opener takes no tel: links.
        LinkTaker links(c.handler ? QStringList{"tel"} : QStringList{"http"});
        clearToasts();
        TelephoneLink::call(c.number);
        ASSERT_EQ(topAlert() != nullptr, !c.press.isEmpty());
        if (topAlert()) {
            EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"取消", "确定"}));
            EXPECT_TRUE(topAlert()->message().contains(c.number));
            ASSERT_TRUE(pressAlertButton(c.press));
        }
        ASSERT_TRUE(LinkTaker::settle());
        EXPECT_EQ(links.takenTexts(), c.links);
        EXPECT_EQ(toasts(), c.toasts);
    }
}

} // namespace
