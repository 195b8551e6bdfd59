// Labels made for one line draw a text's line breaks as spaces, never a
// second line over what lies below.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QWidget>

#include "platform/Widgets.h"

using namespace kvr;

namespace {

// The label alone on white, as the screen shows it.
QImage drawn(const QString& text, Qt::Alignment align, bool wrap = false) {
    QWidget host;
    host.resize(200, 60);
    setBackgroundColor(&host, Qt::white);
    QLabel* label = makeLabel(&host, QRect(0, 20, 200, 20), text, 16, Qt::black, align);
    label->setWordWrap(wrap);
    return host.grab().toImage();
}

// Whether anything but white lies outside the label's band.
bool inkOutsideTheBand(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        if (y >= 20 && y < 40)
            continue;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    }
    return false;
}

} // namespace

TEST(OneLineLabelTest, LineBreaksShowAsSpaces) {
    const QChar lineSeparator(0x2028), paragraphSeparator(0x2029);
    const struct {
        QString sent;
        QString shown;
    } cases[] = {
        {"苏A\nF2098", "苏A F2098"},
        {"苏A\r\nF2098", "苏A  F2098"},
        {"苏A\rF2098", "苏A F2098"},
        {QString("苏A") + lineSeparator + "F2098", "苏A F2098"},
        {QString("苏A") + paragraphSeparator + "F2098", "苏A F2098"},
        {"\n\n\n长江路1号\n\n\n", "   长江路1号   "},
        {"苏A F2098", "苏A F2098"},
    };
    EXPECT_EQ(oneLineText(cases[0].sent), cases[0].shown);
    const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignRight | Qt::AlignTop};
    for (const auto& c : cases)
        for (Qt::Alignment align : aligns) {
            SCOPED_TRACE(c.sent.toStdString());
            const QImage image = drawn(c.sent, align);
            EXPECT_EQ(image, drawn(c.shown, align));
            EXPECT_FALSE(inkOutsideTheBand(image));
        }
}

TEST(OneLineLabelTest, WrappingLabelsKeepTheirLines) {
    EXPECT_NE(drawn("第一行\n第二行", Qt::AlignLeft | Qt::AlignTop, true),
              drawn("第一行 第二行", Qt::AlignLeft | Qt::AlignTop, true));
}
