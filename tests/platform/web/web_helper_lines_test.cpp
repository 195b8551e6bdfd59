// The lines between the client and kvr-web: what the helper says comes from a page, so every
// line is bounded and read strictly; splitting never changes what is read.
#include <gtest/gtest.h>

#include "platform/web/WebHelperProtocol.h"

using namespace kvr;
using Kind = WebHelperMessage::Kind;

namespace {

TEST(WebHelperLines, ReadsOnlyWellFormedMessagesFromTheHelper) {
    const QByteArray tooLong = "open http://a/" + QByteArray(WebHelperLines::MaxLineBytes, 'x');
    const struct {
        QByteArray line;
        Kind kind;
        const char* url;
        bool ok;
    } cases[] = {
        {"loaded 1", Kind::Loaded, "", true},
        {"loaded 0", Kind::Loaded, "", false},
        {"open https://example.org/more?a=%20b", Kind::Open, "https://example.org/more?a=%20b", false},
        {"dropped http://127.0.0.2:5131/away.html?open3", Kind::Dropped, "http://127.0.0.2:5131/away.html?open3",
         false},
        {"dropped tarvelion://safepay/?resultStatus=9000", Kind::Dropped, "tarvelion://safepay/?resultStatus=9000",
         false},
        // Only a web address with a host may leave for the desktop.
        {"open tarvelion://safepay/?resultStatus=9000", Kind::Invalid, "", false},
        {"open file:///etc/passwd", Kind::Invalid, "", false},
        {"open javascript:alert(1)", Kind::Invalid, "", false},
        {"open http://", Kind::Invalid, "", false},
        // Spaces, controls and bytes beyond ASCII never come from the helper's own encoding.
        {"open https://example.org/a b", Kind::Invalid, "", false},
        {"open  https://example.org/", Kind::Invalid, "", false},
        {"open https://example.org/\r", Kind::Invalid, "", false},
        {"open https://example.org/\xe4\xb8\xad", Kind::Invalid, "", false},
        {"loaded 2", Kind::Invalid, "", false},
        {"loaded", Kind::Invalid, "", false},
        {"resize 375 603", Kind::Invalid, "", false}, // an order, not a message
        {"", Kind::Invalid, "", false},
        {tooLong, Kind::Invalid, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.left(80).toStdString());
        const WebHelperMessage m = WebHelperLines::fromHelper(c.line);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.url, QUrl::fromEncoded(c.url));
        EXPECT_EQ(m.ok, c.ok);
    }
}

TEST(WebHelperLines, ReadsTheClientsOrdersWithinBounds) {
    const struct {
        QByteArray line;
        Kind kind;
        QSize size;
    } cases[] = {
        {"load http://127.0.0.1:5131/news/1.html", Kind::Load, {}},
        {"load file:///etc/passwd", Kind::Invalid, {}},
        {"resize 375 603", Kind::Resize, {375, 603}},
        {"resize 0 0", Kind::Resize, {0, 0}},
        {"resize 16384 16384", Kind::Resize, {16384, 16384}},
        {"resize 16385 10", Kind::Invalid, {}},
        {"resize 99999999999 1", Kind::Invalid, {}},
        {"resize -1 10", Kind::Invalid, {}},
        {"resize 10", Kind::Invalid, {}},
        {"resize 10 10 10", Kind::Invalid, {}},
        {"resize 1e3 10", Kind::Invalid, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const WebHelperMessage m = WebHelperLines::fromClient(c.line);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.size, c.size);
    }
}

// A page's address of any length is either said whole and read back the same, or not said.
TEST(WebHelperLines, WhatIsSaidIsReadBackTheSameOrNotSaid) {
    const QUrl chinese(QStringLiteral("https://example.org/资讯?q=a b&c=\n"));
    const QByteArray said = WebHelperLines::lineFor({Kind::Open, chinese});
    ASSERT_TRUE(said.endsWith('\n'));
    EXPECT_EQ(said.count('\n'), 1);
    const WebHelperMessage back = WebHelperLines::fromHelper(QByteArrayView(said).chopped(1));
    EXPECT_EQ(back.kind, Kind::Open);
    EXPECT_EQ(back.url, chinese);

    const QUrl huge(QStringLiteral("https://example.org/") + QString(WebHelperLines::MaxLineBytes, QLatin1Char('x')));
    EXPECT_TRUE(WebHelperLines::lineFor({Kind::Open, huge}).isEmpty());
    EXPECT_TRUE(WebHelperLines::lineFor({Kind::Load, huge}).isEmpty());
}

TEST(WebHelperLines, SplitsLinesAlikeInAnyPiecesAndSkipsOverlongOnesWhole) {
    const QByteArray overlong = "open http://a/" + QByteArray(3 * WebHelperLines::MaxLineBytes, 'y');
    const QByteArray stream = "loaded 1\n" + overlong + "\nopen http://b/\n\nloaded 0";
    for (qsizetype step : {qsizetype(1), qsizetype(7), qsizetype(4096), stream.size()}) {
        SCOPED_TRACE(step);
        WebHelperLines lines;
        QList<QByteArray> read;
        for (qsizetype i = 0; i < stream.size(); i += step)
            read += lines.feed(QByteArrayView(stream).sliced(i, std::min(step, stream.size() - i)));
        EXPECT_EQ(read, (QList<QByteArray>{"loaded 1", "open http://b/", ""})) << "the last line is not complete yet";
        EXPECT_EQ(lines.skipped(), 1);
        EXPECT_EQ(lines.feed("\n"), QList<QByteArray>{"loaded 0"});
    }
    // A line just within the bound is kept; one byte more and it is skipped.
    WebHelperLines lines;
    const QByteArray fits(WebHelperLines::MaxLineBytes - 1, 'z');
    EXPECT_EQ(lines.feed(fits + '\n' + fits + "z\n"), QList<QByteArray>{fits});
    EXPECT_EQ(lines.skipped(), 1);
}

} // namespace
