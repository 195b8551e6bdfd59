// The share sheet: targets in order with their names, the clipboard hand-over
// per target, links that last for one share, and closing without a choice.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "Ui.h"
#include "platform/ShareService.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// Looked up anew at each call, so a null result is how the tests see that the sheet has closed.
QWidget* sheet() {
    return byName<QWidget>("ShareSheet");
}

// Searches inside the open sheet only, so the tests assert that there is a sheet before they ask
// for its targets.
Button* target(const QString& name) {
    return byName<Button>("shareTarget_" + name, sheet());
}

void present(const QStringList& targets) {
    ShareService::presentSnsIconSheetView(window(), "KEY", "下载看看", "erweima", targets);
    processEvents();
}

} // namespace

TEST(ShareSheet, ShowsTheTargetsInTheGivenOrderWithTheirNames) {
    present({"wxsession", "sina", "qq"});
    ASSERT_TRUE(sheet());
    const QStringList names = {"wxsession", "sina", "qq"};
    const QStringList titles = {"微信好友", "新浪微博", "QQ"};
    // Starts below zero so that a first button at x = 0 passes too. The positions are relative to
    // the parent, so the comparison counts on the buttons sharing one.
    int lastX = -1;
    for (int i = 0; i < names.size(); ++i) {
        Button* b = target(names[i]);
        ASSERT_TRUE(b) << qPrintable(names[i]);
        EXPECT_GT(b->x(), lastX) << "left to right in the given order";
        lastX = b->x();
        EXPECT_TRUE(byText(titles[i], b)) << qPrintable(titles[i]);
        // Samples one pixel, 6 below the top edge and halfway across, where an icon has to cover
        // the background colour.
        EXPECT_NE(pixelAt(b, QPoint(b->width() / 2, 6)), Colors::background()) << "an icon of ours";
    }
    EXPECT_FALSE(target("wxtimeline"));
    EXPECT_TRUE(byText("下载看看", sheet()));
    // The record of the last share holds what the caller passed in, which shows that the key and
    // the image name arrive although the sheet displays neither as text.
    const auto share = ShareService::lastShare();
    ASSERT_TRUE(share);
    EXPECT_EQ(share->appKey, "KEY");
    EXPECT_EQ(share->imageName, "erweima");
    EXPECT_EQ(share->targets, names);
}

TEST(ShareSheet, ChoosingATargetCopiesTheTextAndItsOwnLink) {
    struct Case {
        const char* target;
        const char* clipboard;
    } cases[] = {
        {"qq", "下载看看\nhttps://example.test/dl"}, {"sina", "下载看看"}, // no link set for it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Cleared in each round, as are the toasts, so that what the round before left behind
        // can't satisfy the checks.
        QGuiApplication::clipboard()->clear();
        clearToasts();
        // Set again in each round because a link lasts for one share. It belongs to qq alone:
        // choosing qq copies the text, a line break and the link, while choosing sina must copy
        // the text without it.
        ShareService::setShareUrl("qq", "https://example.test/dl");
        present({"sina", "qq"});
        ASSERT_TRUE(click(target(c.target)));
        processEvents();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.clipboard));
        EXPECT_EQ(toasts(), QStringList{"已复制到剪贴板，可粘贴分享"});
        EXPECT_FALSE(sheet()) << "the sheet closes";
    }
}

TEST(ShareSheet, LinksLastForOneShareAndClosingCopiesNothing) {
    // A known text that has to be there still after cancelling; an empty clipboard could not tell
    // "untouched" from "cleared".
    QGuiApplication::clipboard()->setText("before");
    ShareService::setShareUrl("qq", "https://example.test/dl");
    present({"qq"});
    ASSERT_TRUE(click(byName<Button>("shareCancel", sheet())));
    processEvents();
    EXPECT_FALSE(sheet());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    present({"qq"});
    // The first share was cancelled and not completed, and that too has to use up its link.
    EXPECT_TRUE(ShareService::lastShare()->urls.isEmpty()) << "the link went with the earlier share";
    // A tap on the dimmed window above the panel closes it like "取消".
    ASSERT_TRUE(click(sheet(), QPoint(100, 100)));
    processEvents();
    EXPECT_FALSE(sheet());
    // Copying would have posted a toast, so an empty list shows that the tap outside the panel
    // chose no target.
    EXPECT_TRUE(toasts().isEmpty());
}

// The preview shows each line of the text; the last, a share's link, whole
// when it fits and else shortened in its middle, so its host and its end show.
TEST(ShareSheet, ThePreviewShowsTheWholeLinkOrItsBothEnds) {
    // 43 characters, then 8 times 15, then 14: 177 in all, too long for one line of the sheet, so
    // it has to be shortened.
    const QString longLink =
        "https://news.example.test/articles/2026/12/" + QString("long-path-part-").repeated(8) + "end.html?id=42";
    // An empty link means that all the lines are expected whole. The carriage returns and the
    // seven spaces before the link are in the text but not in the lines expected.
    const struct {
        QString text;
        QStringList shownWhole;
        QString link;
    } cases[] = {
        {"资讯7\n\r2026-12-07 09:30:00\n\r       https://example.test/n/7.html",
         {"资讯7", "2026-12-07 09:30:00", "https://example.test/n/7.html"},
         {}},
        {"资讯8\n\r2026-12-08 09:30:00\n\r       " + longLink, {"资讯8", "2026-12-08 09:30:00"}, longLink},
        {"下载看看", {"下载看看"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ShareService::presentSnsIconSheetView(window(), "KEY", c.text, "icon", {"qq"});
        processEvents();
        QStringList shown;
        // The labels are numbered from 0 without gaps, so the first name not found ends the loop.
        for (int i = 0;; ++i) {
            auto* line = byName<QLabel>(QString("shareText%1").arg(i), sheet());
            if (!line)
                break;
            // Measures the label's own text, which therefore has to be shortened already and not
            // merely clipped when painted.
            EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
            shown << line->text();
        }
        if (c.link.isEmpty()) {
            EXPECT_EQ(shown, c.shownWhole);
        } else {
            ASSERT_EQ(shown.size(), 3);
            EXPECT_EQ(shown.mid(0, 2), c.shownWhole);
            // Splitting at the ellipsis has to give exactly two parts, so the link is cut in one
            // place. Each part is then compared with the matching end of the full link.
            const QStringList ends = shown[2].split(QChar(0x2026));
            ASSERT_EQ(ends.size(), 2) << shown[2].toStdString();
            EXPECT_TRUE(c.link.startsWith(ends[0]) && ends[0].startsWith("https://news."));
            EXPECT_TRUE(c.link.endsWith(ends[1]) && ends[1].endsWith("id=42"));
        }
        // The sheet is found by name, so this one has to be gone before the next round looks for
        // its own.
        ASSERT_TRUE(click(byName<Button>("shareCancel", sheet())));
        processEvents();
    }
}
