// What the platform does so that nothing is cut: figures that grow or shrink
// to keep every digit, texts elided with "…" on one line or two, buttons with
// a border and an inset title, cells that keep their own background, an
// attributed line drawn smaller rather than cut.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Drawn.h"
#include "Ui.h"
#include "platform/AttributedLabel.h"
#include "platform/TableView.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;

namespace {

const QChar kEllipsis(0x2026);

} // namespace

TEST(FittingTest, FiguresGrowAwayFromTheirAlignmentThenShrinkButNeverLoseADigit) {
    QWidget row;
    row.resize(375, 90);
    // Covers x from 280 up to 360, so right() is 359 and the first position beyond the frame is
    // right() + 1.
    const QRect frame(280, 10, 80, 22);
    const struct {
        QString text;
        Qt::Alignment align;
        // A position in the row, not a width. For right-aligned text it is how far left the label
        // may reach: 235 gives 45 more than the frame, 125 in all. For other alignments it is the
        // end the right edge may reach, so frame.right() + 1 leaves no room and the long figure
        // has to shrink.
        int growTo;
        QRect expected; // empty: only that it fits within the room
        bool shrinks;
    } cases[] = {
        {"8.00 元", Qt::AlignRight | Qt::AlignVCenter, 235, frame, false},
        {"1234.56 元", Qt::AlignRight | Qt::AlignVCenter, 235, {}, false},
        {"1000000000.00 元", Qt::AlignRight | Qt::AlignVCenter, 235, {}, true},
        {"1000000000.00 元", Qt::AlignRight | Qt::AlignVCenter, 0, {}, false},
        {"1000000000.00 元", Qt::AlignLeft | Qt::AlignVCenter, 600, {}, false},
        {"1000000000.00 元", Qt::AlignCenter, frame.right() + 1, frame, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " to " + std::to_string(c.growTo));
        QLabel* label = makeLabel(&row, frame, c.text, 16, Qt::black, c.align);
        fitWholeText(label, frame, c.growTo);
        EXPECT_EQ(label->text(), c.text) << "the text itself is never cut";
        EXPECT_EQ(unfit(label), "");
        // 16 is the size the label was made with; growing comes first, so only figures that still
        // do not fit get a smaller font.
        EXPECT_EQ(label->font().pixelSize() < 16, c.shrinks);
        EXPECT_EQ(label->y(), frame.y());
        EXPECT_EQ(label->height(), frame.height());
        if (!c.expected.isEmpty())
            EXPECT_EQ(label->geometry(), c.expected);
        if (c.align & Qt::AlignRight) {
            EXPECT_EQ(label->geometry().right(), frame.right()) << "the right edge stays";
            // min() here and max() below keep the frame itself allowed, whatever limit was given.
            EXPECT_GE(label->x(), std::min(c.growTo, frame.x()));
        } else {
            EXPECT_EQ(label->x(), frame.x()) << "the left edge stays";
            EXPECT_LE(label->geometry().right() + 1, std::max(c.growTo, frame.right() + 1));
        }
        // A shorter text later takes the frame and the label's own size again.
        label->setText("1 元");
        // Passes the original frame and not the label's geometry, which may have grown. After the
        // shrinking cases this also shows that the size of 16 was remembered.
        fitWholeText(label, frame, c.growTo);
        EXPECT_EQ(label->geometry(), frame);
        EXPECT_EQ(label->font().pixelSize(), 16);
        delete label;
    }
}

TEST(FittingTest, TextsThatDoNotFitEndInAnEllipsisAndFollowTheWidth) {
    QWidget host;
    host.resize(375, 100);
    host.show(); // resizes reach a shown label at once
    const QString address = "南京市鼓楼区中山北路二百八十三号华东饭店东侧地下停车场";
    QLabel* label = makeLabel(&host, QRect(10, 10, 120, 20), QString(), 13, Qt::black);
    label->show();
    // The address has 27 full-width characters, about 351 wide at size 13, so 120 and 60 must cut
    // it and 800 must not.
    const struct {
        int width;
        Qt::TextElideMode mode;
    } cases[] = {{120, Qt::ElideRight}, {60, Qt::ElideRight}, {800, Qt::ElideRight}, {120, Qt::ElideMiddle}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The same label serves all cases, so each one also has to replace the text and mode left
        // by the one before.
        label->resize(c.width, 20);
        setElidedText(label, address, c.mode);
        EXPECT_EQ(wholeText(label), address);
        EXPECT_EQ(unfit(label), "");
        const QString shown = label->text();
        // Asks the font for the real width, so the expected branch does not depend on which font
        // is installed.
        if (c.width >= label->fontMetrics().horizontalAdvance(address)) {
            EXPECT_EQ(shown, address);
        } else if (c.mode == Qt::ElideRight) {
            EXPECT_TRUE(shown.endsWith(kEllipsis));
            // chopped(1) takes off the ellipsis; what remains must be an unchanged start of the
            // address.
            EXPECT_TRUE(address.startsWith(shown.chopped(1)));
        } else {
            const QStringList ends = shown.split(kEllipsis);
            // Exactly one ellipsis gives two parts. Stopping here on any other count keeps ends[1]
            // valid below.
            ASSERT_EQ(ends.size(), 2);
            EXPECT_TRUE(address.startsWith(ends[0]) && address.endsWith(ends[1]));
        }
    }
    // Elided again from the whole text when the label is resized...
    label->resize(60, 20);
    setElidedText(label, address);
    // setElidedText() is not called again, so the full address can only come back from the text
    // kept with the label, as the one shown at 60 was already cut.
    label->resize(800, 20);
    EXPECT_EQ(label->text(), address);
    // ...until a plain text replaces it.
    label->setText("短");
    // A label still tied to the address would put it back on this resize.
    label->resize(30, 20);
    EXPECT_EQ(label->text(), "短");
    EXPECT_EQ(wholeText(label), "短");
}

TEST(FittingTest, AWrappingLabelKeepsToItsLinesAndEndsTheLastInAnEllipsis) {
    QWidget host;
    host.resize(375, 100);
    QLabel* label = makeLabel(&host, QRect(10, 10, 200, 30), QString(), 11, Qt::black, Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    // The limit is two lines, so a third is dropped and the ellipsis marks the loss. Leading empty
    // lines are not counted, which leaves one line for the fourth text. The last text has no
    // spaces, so it has to be broken inside the word.
    const struct {
        QString text;
        int lines;
        bool cut;
    } cases[] = {
        {"一行", 1, false},
        {"第一行\n第二行", 2, false},
        {"第一行\n第二行\n第三行", 2, true},
        {"\n\n第一行", 1, false},
        {QString("很长的一段文字").repeated(20), 2, true},
        {QString("averyveryverylongwordwithoutbreaks").repeated(5), 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        setElidedLines(label, c.text, 2);
        const QString shown = label->text();
        // The shown text carries its line breaks as '\n', so one more than their number is the
        // number of lines.
        EXPECT_EQ(shown.count('\n') + 1, c.lines) << shown.toStdString();
        EXPECT_EQ(shown.endsWith(kEllipsis), c.cut) << shown.toStdString();
        // Measures the shown text with wrapping at the label's own width. A line still too wide
        // would wrap once more and make the height exceed the counted lines.
        const QRect needed = label->fontMetrics().boundingRect(label->contentsRect(), Qt::TextWordWrap, shown);
        EXPECT_LE(needed.height(), c.lines * label->fontMetrics().lineSpacing()) << "no line wraps again";
        EXPECT_EQ(wholeText(label), c.text);
    }
}

TEST(FittingTest, ButtonBordersFollowTheCornersAndTitlesKeepTheirInset) {
    QWidget host;
    host.resize(300, 100);
    setBackgroundColor(&host, Qt::white);
    const QColor green(30, 170, 55);
    auto* b = new Button(&host);
    b->setGeometry(10, 10, 160, 40);
    b->setBackgroundColor(Qt::white);
    b->setCornerRadius(3);
    b->setTitleColor(Qt::black);
    b->setTitle("选择");
    // The image has two pixels to the point: the 160 x 40 button gives 320 x 80, with 319 and 79
    // as the last column and row. A border of 0.5 is then one pixel, so column 1 must already be
    // background.
    QImage plain = drawnTwice(b);
    EXPECT_EQ(plain.pixelColor(0, 40), QColor(Qt::white)) << "no border unless asked";

    b->setBorder(0.5, green);
    QImage bordered = drawnTwice(b);
    EXPECT_EQ(bordered.pixelColor(0, 40), green);
    EXPECT_EQ(bordered.pixelColor(319, 40), green);
    EXPECT_EQ(bordered.pixelColor(100, 0), green);
    EXPECT_EQ(bordered.pixelColor(100, 79), green);
    EXPECT_EQ(bordered.pixelColor(1, 40), QColor(Qt::white)) << "half a point wide";
    EXPECT_NE(bordered.pixelColor(0, 0), green) << "the corner is rounded";
    b->setEnabled(false);
    // A disabled button draws its border in the disabled colour and not in the one it was given.
    EXPECT_EQ(drawnTwice(b).pixelColor(0, 40), Button::disabledColor());
    b->setEnabled(true);

    // Where the title's ink starts, for each alignment.
    const auto firstInk = [](const QImage& image) {
        for (int x = 2; x < image.width() - 2; ++x)
            for (int y = 4; y < image.height() - 4; ++y)
                if (QColor(image.pixel(x, y)).red() < 128)
                    return x / 2;
        return -1;
    };
    // The same search from the right edge inwards.
    const auto lastInk = [](const QImage& image) {
        for (int x = image.width() - 3; x >= 2; --x)
            for (int y = 4; y < image.height() - 4; ++y)
                if (QColor(image.pixel(x, y)).red() < 128)
                    return x / 2;
        return -1;
    };
    const int titleW = b->fontMetrics().horizontalAdvance(b->title());
    b->setTitleAlignment(Qt::AlignLeft, 60);
    // The inset counts from the edge the title is aligned to. The tolerance of 2 allows for the
    // blank space a glyph has at its sides.
    EXPECT_NEAR(firstInk(drawnTwice(b)), 60, 2);
    b->setTitleAlignment(Qt::AlignRight, 15);
    EXPECT_NEAR(lastInk(drawnTwice(b)), 160 - 15, 2);
    b->setTitleAlignment(Qt::AlignCenter);
    // The centred title must lie midway in the 160 pt, with nothing left of the inset of 15 set
    // just before.
    EXPECT_NEAR(firstInk(drawnTwice(b)), (160 - titleW) / 2, 2);
}

TEST(FittingTest, CellsKeepTheirOwnBackgroundAndDrawTheirSeparatorWhenAsked) {
    TableViewCell own("c");
    own.resize(200, 44);
    setBackgroundColor(&own, QColor(244, 244, 244));
    TableViewCell plain("c");
    plain.resize(200, 44);
    EXPECT_EQ(own.grab().toImage().pixelColor(100, 20), QColor(244, 244, 244));
    EXPECT_EQ(plain.grab().toImage().pixelColor(100, 20), QColor(Qt::white));
    own.setSelected(true);
    EXPECT_EQ(own.grab().toImage().pixelColor(100, 20), QColor(217, 217, 217)) << "selection shows over it";

    EXPECT_EQ(drawnTwice(&plain).pixelColor(100, 87), QColor(Qt::white)) << "no line by default";
    // At two pixels to the point the 44-pt cell has rows 0 to 87. The line fills row 87 only, half
    // a point, and starts at pixel 30, so column 20 stays white while column 100 is drawn.
    plain.setSeparator(true, 15);
    const QImage lined = drawnTwice(&plain);
    EXPECT_EQ(lined.pixelColor(100, 87), QColor(232, 232, 232));
    EXPECT_EQ(lined.pixelColor(100, 86), QColor(Qt::white));
    EXPECT_EQ(lined.pixelColor(20, 87), QColor(Qt::white)) << "15 pt in";
}

TEST(FittingTest, AnAttributedLineWiderThanItsLabelIsDrawnSmallerNotCut) {
    QWidget host;
    host.resize(375, 60);
    setBackgroundColor(&host, Qt::black);
    auto* label = new AttributedLabel(&host);
    label->setGeometry(0, 0, 375, 56);
    label->setFont(systemFont(40));
    label->setTextColor(Qt::white);
    label->setAlignment(Qt::AlignCenter);
    // Grabs the host anew on each call and returns the first and last columns holding a light
    // pixel, or -1 for both if there is none. White text on black makes lightness enough to find
    // ink.
    const auto inkSpan = [&] {
        const QImage image = host.grab().toImage();
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (QColor(image.pixel(x, y)).lightness() > 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                    // One light pixel settles a column, so the scan goes on to the next.
                    break;
                }
        return std::pair{first, last};
    };
    label->setText("223.45 元");
    // Text that fits must keep its scale at exactly 1.
    EXPECT_EQ(label->drawnScale(), 1.0);
    label->setText("-1000000000000.00 元");
    // The range covers only the last character, 元, at half the label's size, so the scale has to
    // suit a line of mixed fonts.
    label->addRange(int(label->text().size()) - 1, 1, systemFont(20), Qt::white);
    EXPECT_LT(label->drawnScale(), 1.0);
    const auto [first, last] = inkSpan();
    EXPECT_GE(first, 0) << "the first digit is drawn";
    EXPECT_LE(last, 374) << "and the last character";
    // Guards against shrinking too far: the line must still span more than 300 of the 375.
    EXPECT_GT(last - first, 300) << "across the label";
}
