// The toast queue on the manual clock: order, durations, placement.
#include <gtest/gtest.h>

#include "Ui.h"
#include "app/core/DataService.h"
#include "platform/DMCAlertCenter.h"
#include "platform/DMCAlertView.h"

using namespace kvr;
using namespace kvr::test;

namespace {

class ToastTest : public testing::Test {
protected:
    void SetUp() override {
        window();
        // The centre is shared by all tests, so state left in it, such as a raised keyboard, would
        // carry over to the next one.
        center = DMCAlertCenter::defaultCenter();
        // With `ctx` as the context object, both connections end with the fixture; the
        // longer-lived centre could otherwise call a lambda whose `this` is gone.
        QObject::connect(center, &DMCAlertCenter::shown, &ctx, [this](const QString& t) { shown << t; });
        QObject::connect(center, &DMCAlertCenter::hidden, &ctx, [this](const QString& t) { hidden << t; });
    }
    // Milliseconds until the current toast is gone, stepping the clock by 50 ms.
    int msUntilHidden() {
        // Waits for one more entry in `hidden`. The result is a multiple of 50, and if no toast
        // ever goes away the loop gives up at 20000.
        const qsizetype before = hidden.size();
        int ms = 0;
        while (hidden.size() == before && ms < 20000) {
            advance(50);
            ms += 50;
        }
        return ms;
    }
    QObject ctx;
    DMCAlertCenter* center = nullptr;
    QStringList shown, hidden;
};

TEST_F(ToastTest, ToastsAppearOneAfterAnotherInPostingOrder) {
    DataService::alertMessage("一");
    DataService::alertMessage("二");
    DataService::alertMessage("三");
    EXPECT_EQ(shown, QStringList{"一"});
    // The toast on display counts as pending too.
    EXPECT_EQ(center->pending(), 3);
    // 0.15 s in, 1 s shown, 0.25 s out.
    EXPECT_EQ(msUntilHidden(), 1400);
    // The next toast appears in the same step in which the one before goes, so the following 1400
    // contains no gap.
    EXPECT_EQ(shown, (QStringList{"一", "二"}));
    EXPECT_EQ(msUntilHidden(), 1400);
    EXPECT_EQ(msUntilHidden(), 1400);
    EXPECT_EQ(shown, (QStringList{"一", "二", "三"}));
    EXPECT_FALSE(center->isActive());
}

TEST_F(ToastTest, DurationFollowsTheWordCount) {
    // Each piece between spaces adds 0.3 s, with 1 s as the minimum: five words stay 1500 ms and
    // ten 3000 ms. The Chinese text has no spaces and counts as one piece.
    const struct {
        std::optional<QString> text;
        qint64 stay;
    } cases[] = {
        {QString("one two three four five"), 1500},
        {QString("网络错误"), 1000},
        {QString(""), 1000},
        {QString("a  b"), 1000}, // three pieces: 0.9 s, so the 1 s floor
        {QString("a b c d e f g h i j"), 3000},
        {std::nullopt, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DMCAlertCenter::stayMilliseconds(c.text), c.stay) << c.text.value_or("(missing)").toStdString();
    EXPECT_EQ(DMCAlertCenter::pieceCount(QString("a  b")), 3);
    EXPECT_EQ(DMCAlertCenter::pieceCount(std::nullopt), 0);
    DataService::alertMessage("one two three four five");
    // 150 to appear, 1500 to stay and 250 to fade make 1900.
    EXPECT_EQ(msUntilHidden(), 1900);
}

TEST_F(ToastTest, MissingMessageReadsNetworkErrorEmptyStaysEmpty) {
    DataService::alertMessage(QVariant());
    EXPECT_EQ(center->alertView()->text(), "网络错误");
    // The first toast has to be gone before the second can take over the view.
    msUntilHidden();
    DataService::alertMessage(QString(""));
    EXPECT_EQ(center->alertView()->text(), "");
}

TEST_F(ToastTest, ViewLooksAndSizesAsSpecified) {
    DataService::alertMessage("短");
    // Completes the 0.15 s fade-in, without which the alpha would not yet be 1.
    advance(150);
    DMCAlertView* v = center->alertView();
    EXPECT_EQ(v->messageRect().topLeft(), QPoint(20, 15));
    EXPECT_EQ(v->width(), v->messageRect().width() + 40);
    EXPECT_EQ(v->height(), v->messageRect().height() - 5 + 30);
    EXPECT_NEAR(v->geometry().center().x(), window()->rect().center().x(), 1);
    EXPECT_DOUBLE_EQ(v->alpha(), 1.0);
    // A long text wraps inside 160 points.
    msUntilHidden();
    DataService::alertMessage(QString("很长的提示 ").repeated(20));
    EXPECT_LE(center->alertView()->messageRect().width(), 160);
    EXPECT_GT(center->alertView()->messageRect().height(), 20);
}

TEST_F(ToastTest, KeyboardMovesToastsAboveIt) {
    const QRect win = window()->rect();
    center->keyboardWillAppear(QRectF(0, win.height() - 260, win.width(), 260));
    DataService::alertMessage("键盘上方");
    const QRect g = center->alertView()->geometry();
    EXPECT_LT(g.bottom(), win.height() - 260);
    // The toast is centred in the height left above the keyboard, not in the whole window.
    EXPECT_NEAR(g.center().y(), (win.height() - 260) / 2, 2);
    // Gives the shared centre its full frame back, for this check and for the tests that follow.
    center->keyboardWillDisappear();
    EXPECT_EQ(center->alertFrame(), win);
}

TEST(ToastRotation, FollowsTheOrientation) {
    EXPECT_DOUBLE_EQ(DMCAlertCenter::rotationFor(Qt::PortraitOrientation), 0);
    EXPECT_DOUBLE_EQ(DMCAlertCenter::rotationFor(Qt::InvertedPortraitOrientation), M_PI);
    EXPECT_DOUBLE_EQ(DMCAlertCenter::rotationFor(Qt::LandscapeOrientation), -M_PI / 2);
    EXPECT_DOUBLE_EQ(DMCAlertCenter::rotationFor(Qt::InvertedLandscapeOrientation), M_PI / 2);
}

} // namespace
