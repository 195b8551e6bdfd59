// Server texts in toasts and alerts: bounded in length, wrapped without
// losing characters, and alerts as wide as a short sentence needs.
#include <gtest/gtest.h>

#include <QLabel>

#include "Ui.h"
#include "app/core/DataService.h"
#include "platform/AlertView.h"
#include "platform/DMCAlertCenter.h"
#include "platform/DMCAlertView.h"
#include "platform/TextBlock.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// One UTF-16 unit long, so a text cut at 500 units is 501 units long with it.
const QString kEllipsis = QString(QChar(0x2026));

TEST(TextBlock, WrapsAtWordsBreaksOverlongWordsAndDropsNothing) {
    const QFont font = systemFont(13);
    const QFontMetrics fm(font);
    const int width = 160;
    const struct {
        const char* name;
        QString text;
        int minLines;
    } cases[] = {
        {"short", QStringLiteral("网络错误"), 1},
        {"words", QStringLiteral("the quick brown fox jumps over the lazy dog again and again"), 3},
        {"one long word", QString(200, QLatin1Char('W')), 5},
        {"long word between short ones", QStringLiteral("see ") + QString(80, QLatin1Char('x')) + QStringLiteral(" ok"),
         3},
        {"chinese", QStringLiteral("有重要功能的更新，更新会消耗流量，是否升级！"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextBlock block;
        // The height of 10000 leaves room for all the lines, so nothing may be dropped here; the
        // limit on height is tried at the end of the test.
        block.setText(c.text, font, width, 10000);
        const QStringList lines = block.lines();
        // Only a lower bound, since the exact count depends on the font. For the 200 W, fewer than
        // five lines would mean at least 50 of them in 160 pixels, about 3 pixels each.
        EXPECT_GE(lines.size(), c.minLines);
        // Joined with nothing in between, so a space at a break has to stay in one of the two
        // lines.
        EXPECT_EQ(lines.join(QString()), c.text) << "every character shown, in order";
        EXPECT_LE(block.size().width(), width);
        // A space kept at a break may hang over the edge, so the width is measured without the
        // spaces at the line's ends.
        for (const QString& line : lines)
            EXPECT_LE(fm.horizontalAdvance(line.trimmed()), width) << line.toStdString();
    }
    // Words are kept whole where they fit.
    TextBlock words;
    words.setText(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta"), font, 80, 1000);
    // A word broken in the middle would leave a piece such as "alp", which is not among the eight
    // words.
    for (const QString& line : words.lines())
        for (const QString& w : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_TRUE(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta").split(' ').contains(w))
                << w.toStdString();
    // Lines past the height are dropped; the first always stays.
    TextBlock low;
    low.setText(QString(400, QLatin1Char('W')), font, width, 1);
    EXPECT_EQ(low.lines().size(), 1);
}

TEST(TextBlock, BoundedTextKeepsFiveHundredCharactersAndWholeCharacters) {
    // The limit is inclusive: 500 units come back unchanged, and the first ellipsis appears at
    // 501.
    EXPECT_EQ(boundedText(QString(500, QLatin1Char('a'))), QString(500, QLatin1Char('a')));
    EXPECT_EQ(boundedText(QString(501, QLatin1Char('a'))), QString(500, QLatin1Char('a')) + kEllipsis);
    // A character outside the basic plane is never cut in half.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x97"); // two UTF-16 units
    // The emoji takes the units at index 499 and 500. A cut after 500 units would keep only its
    // first half, so the cut has to move back to 499.
    const QString text = QString(499, QLatin1Char('a')) + emoji + QStringLiteral("tail");
    EXPECT_EQ(boundedText(text), QString(499, QLatin1Char('a')) + kEllipsis);
    // The bounded text is 499 units and the ellipsis, 500 in all, so a second call finds it within
    // the limit and adds no second ellipsis.
    EXPECT_EQ(boundedText(boundedText(text)), boundedText(text));
}

TEST(ServerTexts, AHugeToastShowsItsFirstFiveHundredCharactersInTheUsualBox) {
    window();
    QStringList posted;
    QObject ctx;
    // The lambda writes to a local list. The context object is declared after that list and so
    // destroyed before it, which ends the connection while the list still exists.
    QObject::connect(DMCAlertCenter::defaultCenter(), &DMCAlertCenter::posted, &ctx,
                     [&](const QString& t) { posted << t; });
    // 20 MB of words: unbounded, its stay alone would be days.
    const QString huge = QStringLiteral("出错 ").repeated(20 * 1024 * 1024 / 6);
    DataService::alertMessage(huge);
    DMCAlertView* v = DMCAlertCenter::defaultCenter()->alertView();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->text(), huge.left(500) + kEllipsis);
    // Comparing with a list of one also shows that the toast was posted once, and that listeners
    // get the bounded text and not the full one.
    EXPECT_EQ(posted, QStringList{huge.left(500) + kEllipsis});
    EXPECT_LE(v->messageRect().width(), 160);
    EXPECT_LE(v->messageRect().height(), 205);
    // 167 pieces of the shown text, not millions.
    EXPECT_EQ(DMCAlertCenter::stayMilliseconds(v->text()), 167 * 300);
}

TEST(ServerTexts, AToastBreaksAnOverlongWordInsteadOfCuttingItsSides) {
    window();
    // The first and last letters differ from the rest, so the comparison below would show a loss
    // at either side.
    const QString word = QStringLiteral("E") + QString(60, QLatin1Char('x')) + QStringLiteral("Z");
    DataService::alertMessage(word);
    DMCAlertView* v = DMCAlertCenter::defaultCenter()->alertView();
    ASSERT_NE(v, nullptr);
    EXPECT_GT(v->lines().size(), 1);
    EXPECT_EQ(v->lines().join(QString()), word);
    EXPECT_LE(v->messageRect().width(), 160);
}

// The alert's message label and box.
QLabel* messageOf(AlertView* a) {
    return a->findChild<QLabel*>(QStringLiteral("AlertMessage"));
}
QWidget* boxOf(AlertView* a) {
    return a->findChild<QWidget*>(QStringLiteral("AlertBox"));
}

// Measured with the same TextBlock and a width of 1000 that a single character cannot fill, so the
// alert test needs no fixed pixel height that would change with the font.
int oneLineHeight() {
    TextBlock line;
    line.setText(QStringLiteral("测"), systemFont(13), 1000, 1000);
    return line.size().height();
}

TEST(ServerTexts, AlertsAreAsWideAsAShortSentenceNeedsWithinTheWindow) {
    window();
    const struct {
        QString message;
        bool oneLine;
    } cases[] = {
        {QStringLiteral("确定"), true},
        {QStringLiteral("有重要功能的更新，请确定升级！"), true},
        {QStringLiteral("有重要功能的更新，更新会消耗流量，是否升级！"), true},
        {QStringLiteral("该账号已绑定其他设备，是否绑定新设备？"), true},
        {QStringLiteral("您的账号已在另一台设备上登录，如非本人操作，请尽快修改密码并联系客服处理。"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        auto* a = new AlertView(QStringLiteral("提示"), c.message, {QStringLiteral("取消"), QStringLiteral("确定")});
        a->show();
        QWidget* box = boxOf(a);
        QLabel* msg = messageOf(a);
        ASSERT_TRUE(box && msg);
        EXPECT_EQ(msg->text(), c.message);
        // The box grows with its message only between these two widths. At about 13 pixels a
        // character, the third message has 22 and needs some 286 pixels, more than the narrowest
        // box; the last has 37 and needs some 481, so it must wrap.
        EXPECT_GE(box->width(), 270);
        EXPECT_LE(box->width(), 335);
        // The geometry is in the coordinates of the box's parent, so this comparison counts on the
        // alert lying at the window's top left corner.
        EXPECT_TRUE(window()->rect().contains(box->geometry()));
        if (c.oneLine)
            EXPECT_EQ(msg->height(), oneLineHeight());
        else
            EXPECT_GT(msg->height(), oneLineHeight());
        a->pressButton(0);
        processEvents(5);
    }
}

TEST(ServerTexts, AHugeAlertShowsFiveHundredCharactersAndStaysInTheWindow) {
    window();
    const QString huge = QStringLiteral("错").repeated(20 * 1024 * 1024 / 2);
    auto* a = new AlertView(QStringLiteral("提示"), huge, {QStringLiteral("确定")});
    a->show();
    QLabel* msg = messageOf(a);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->text(), huge.left(500) + kEllipsis);
    // Plain text makes the label show markup in a server text as characters; left to detect the
    // format itself, QLabel could render it as rich text.
    EXPECT_EQ(msg->textFormat(), Qt::PlainText);
    EXPECT_TRUE(window()->rect().contains(boxOf(a)->geometry()));
    // The box still ends in its button, on screen.
    auto* ok = qobject_cast<Button*>(byText(QStringLiteral("确定"), a));
    ASSERT_NE(ok, nullptr);
    // The button may be nested deeper than the box, so its corner is mapped to the window before
    // comparing.
    EXPECT_TRUE(window()->rect().contains(QRect(ok->mapTo(window(), QPoint(0, 0)), ok->size())));
    a->pressButton(0);
}

} // namespace
