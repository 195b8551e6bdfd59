// Ranges of font and colour in one label's text.
#include <gtest/gtest.h>

#include "Ui.h"
#include "platform/AttributedLabel.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;

namespace {

TEST(AttributedLabel, RangesColourAndSizeTheirOwnCharactersOnly) {
    AttributedLabel label(window());
    label.setFont(systemFont(16));
    label.setTextColor(Colors::primaryText());
    label.setText("起步 15 分钟");
    QFont big = systemFont(28);
    // The characters are numbered from 0: "15" is at 3 and 4, "分钟" at 6 and 7, and the length is
    // 8. A range reaching outside is cut to the text: 6 with length 10 keeps 6 and 7, and -2 with
    // length 3 covers -2 to 0 and keeps only "起".
    const struct {
        const char* name;
        int start, length;
        QString inRange; // the characters drawn large and orange
    } cases[] = {
        {"inside", 3, 2, "15"}, {"cut at the end", 6, 10, "分钟"}, {"before the start", -2, 3, "起"},
        {"empty", 3, 0, ""},    {"past the end", 20, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the text, even to the same one, drops the ranges of the case before; otherwise
        // "15" would still be orange in the next round.
        label.setText(label.text());
        label.addRange(c.start, c.length, big, Colors::orange());
        QString orange;
        for (int i = 0; i < label.text().size(); ++i) {
            const bool in = label.colorAt(i) == Colors::orange();
            // The colour decides what the size must be, so a character with only one of the two
            // changed fails.
            EXPECT_EQ(label.fontAt(i).pixelSize(), in ? 28 : 16) << i;
            if (in)
                orange += label.text().at(i);
        }
        EXPECT_EQ(orange, c.inRange);
    }
}

TEST(AttributedLabel, ALargerRangeWidensTheLineAndMarkupTakesRoomAsText) {
    const auto label = [](const QString& text) {
        auto* l = new AttributedLabel(window());
        l->setFont(systemFont(16));
        l->setText(text);
        return l;
    };
    AttributedLabel* plain = label("15 分钟");
    AttributedLabel* sized = label("15 分钟");
    sized->addRange(0, 2, systemFont(28), Colors::orange());
    EXPECT_GT(sized->sizeHint().width(), plain->sizeHint().width());
    EXPECT_GT(sized->sizeHint().height(), plain->sizeHint().height());
    // Never read as markup: the tags are drawn like any other characters.
    EXPECT_GT(label("<b>15</b> 分钟")->sizeHint().width(), plain->sizeHint().width());
}

TEST(AttributedLabel, PaintsTheRangeInItsColour) {
    AttributedLabel label(window());
    label.setGeometry(0, 0, 200, 45);
    label.setFont(systemFont(28, true));
    label.setTextColor(Qt::black);
    label.setText("WW MM");
    // Covers the two letters "MM"; "WW" keeps the label's own black.
    label.addRange(3, 2, systemFont(28, true), QColor(255, 0, 0));
    label.show();
    const QImage img = label.grab().toImage();
    int red = 0, black = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The limits pass over the blended pixels at the edges of the letters. Black also
            // needs a high alpha, since a fully transparent pixel can read as 0, 0, 0 too.
            const QColor px = img.pixelColor(x, y);
            red += px.red() > 200 && px.green() < 60;
            black += px.red() < 60 && px.green() < 60 && px.blue() < 60 && px.alpha() > 200;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(black, 20);
}

} // namespace
