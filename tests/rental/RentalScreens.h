// The rental records, an order's details and its rating, opened from the Me
// tab in the real shell against the fake service.
#pragma once

#include "member/KVRAppealViewController.h"
#include "platform/MenuBar.h"
#include "platform/PagingScrollView.h"
#include "platform/StarRatingView.h"
#include "platform/TextView.h"
#include "rental/KVRRecordListViews.h"
#include "rental/KVRRecordTableViewCell.h"
#include "rental/KVRRentCarRecordViewController.h"
#include "rental/KVRRentOrderDetailsViewController.h"
#include "rental/KVRValuationViewController.h"
#include "tests/member/MeTab.h"

namespace kvr::test {

class RentalScreensTest : public MeTabTest {
protected:
    static QJsonObject rental(const QString& rentNum, const QJsonObject& more = {}) {
        QJsonObject r{{"rentNum", rentNum},
                      {"numberPlate", "苏A·" + rentNum},
                      {"currentSOC", "71"},
                      {"totalCost", "8"},
                      {"endTime", "2026-12-16 09:00:00"},
                      {"rentState", "1"},
                      {"startTime", "2026-12-16 08:00:00"}};
        for (auto it = more.begin(); it != more.end(); ++it)
            r.insert(it.key(), it.value());
        return r;
    }
    // The records screen from the Me tab's "租车记录"; its three loads sent.
    KVRRentCarRecordViewController* openRecords() {
        answerLoads();
        openMeTab();
        settle();
        EXPECT_TRUE(click(menuRow(0, 0)));
        auto* records = qobject_cast<KVRRentCarRecordViewController*>(top());
        EXPECT_TRUE(waitForCommand("60002", 3));
        return records;
    }
    // An order's details pushed on the Me tab's stack, as the records screen pushes them.
    KVRRentOrderDetailsViewController* openDetails(const QString& rentNum = "R1") {
        answerLoads();
        openMeTab();
        settle();
        auto* details = new KVRRentOrderDetailsViewController;
        details->setRentNum(rentNum);
        details->setTitleLabStr("订单详情");
        details->setHidesBottomBarWhenPushed(true);
        meNav()->pushViewController(details, false);
        EXPECT_TRUE(waitForCommand("60003"));
        return details;
    }
    QString labelText(QWidget* root, const char* name) {
        auto* l = byName<QLabel>(name, root);
        return l ? l->text() : QString("(none)");
    }
    // Enters text as an input method commits it (emoji included), after a tap.
    static void typeInto(TextView* view, const QString& text) {
        EXPECT_TRUE(click(view));
        view->moveCursor(QTextCursor::End);
        view->insertPlainText(text);
    }
};

} // namespace kvr::test
