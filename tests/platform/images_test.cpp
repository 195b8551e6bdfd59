#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "platform/Images.h"

namespace kvr {
namespace {

// Every picture the screens name, at the size in points they lay it out at,
// and where one carries text drawn over it, the part that must stay light for
// that text to read: the label band of a map mark, the figure on a row picture.
struct Picture {
    const char* name;
    int width;
    int height;
    QRectF lightArea;
};

// A mark's label is 10 high, its top 16 above the mark's bottom (14 on the
// large-screen marks); the text sits in the middle of that band.
const QRectF kMarkBand(8, 28, 18, 6);
const QRectF kLargeMarkBand(6, 26, 18, 6);
// A row's 22-pt figure is centred in (0, 5, 60, 40).
const QRectF kRowFigure(10, 16, 40, 18);
// A fee tab's 12-pt title starts about 7 above the picture's bottom.
const QRectF kTabTitle(17, 44, 60, 8);

const Picture kPictures[] = {
    {"map_car", 34, 42, kMarkBand},
    {"map_car_l", 34, 42, kMarkBand},
    {"map_car_c", 34, 42, kMarkBand},
    {"map_car_h", 34, 42, kMarkBand},
    {"map_car_yh", 34, 42, kMarkBand},
    {"map_car_zi", 34, 42, kMarkBand},
    {"map_car_hui", 34, 42, kMarkBand},
    {"map_car1", 30, 38, kLargeMarkBand},
    {"map_car1_l", 30, 38, kLargeMarkBand},
    {"map_car1_c", 30, 38, kLargeMarkBand},
    {"map_car1_h", 30, 38, kLargeMarkBand},
    {"map_car1_yh", 30, 38, kLargeMarkBand},
    {"map_car1_zi", 30, 38, kLargeMarkBand},
    {"map_car1_hui", 30, 38, kLargeMarkBand},
    {"map_site1", 34, 42, kMarkBand},
    {"map_site2", 30, 38, kLargeMarkBand},
    {"map_nav_list", 44, 44, {}},
    {"map_nav_map", 44, 44, {}},
    {"map_add", 20, 20, {}},
    {"map_add_pop", 100, 90, QRectF(4, 12, 92, 72)},
    {"map_add_sweep", 15, 15, {}},
    {"map_add_search", 15, 15, {}},
    {"map_bg2_down", 40, 40, QRectF(8, 8, 24, 24)},
    {"map_bg2", 40, 40, {}},
    {"map_my", 24, 24, {}},
    {"map_nav_trajectory", 22, 22, {}},
    {"Ranking_refresh_icon", 22, 22, {}},
    {"list_car", 60, 60, kRowFigure},
    {"list_pile", 60, 60, kRowFigure},
    {"list_position", 12, 12, {}},
    {"menu_index", 80, 3, {}},
    {"my_tu", 375, 160, {}},
    {"my", 86, 86, {}},
    {"list_arrow", 10, 15, {}},
    {"my_icon01", 20, 20, {}},
    {"my_icon02", 20, 20, {}},
    {"my_icon03", 20, 20, {}},
    {"my_icon04", 20, 20, {}},
    {"my_icon05", 20, 20, {}},
    {"my_icon11", 20, 20, {}},
    {"my_icon12", 20, 20, {}},
    {"my_icon13", 20, 20, {}},
    {"erweima", 160, 160, {}},
    {"list_tu4", 375, 150, {}},
    {"nav_back_1", 22, 22, {}},
    {"list_position_lv", 16, 16, {}},
    {"list_car_small", 20, 20, {}},
    {"预约_1", 79, 79, {}},
    {"预约_down", 79, 79, {}},
    {"list_iPhone_position", 16, 16, {}},
    {"phone", 26, 35, {}},
    {"list_nor1", 94, 52, kTabTitle},
    {"list_nor2", 94, 52, kTabTitle},
    {"list_nor3", 94, 52, kTabTitle},
    {"list_nor4", 94, 52, kTabTitle},
    {"list_down1", 94, 52, kTabTitle},
    {"list_down2", 94, 52, kTabTitle},
    {"list_down3", 94, 52, kTabTitle},
    {"list_down4", 94, 52, kTabTitle},
};

int visiblePixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

TEST(ImagesTest, EveryNamedPictureDrawsAtItsSizeInPoints) {
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        const QString name = QString::fromUtf8(p.name);
        ASSERT_TRUE(Images::exists(name));
        const QPixmap pm = Images::named(name);
        ASSERT_FALSE(pm.isNull());
        EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(p.width, p.height));
        const QImage img = pm.toImage();
        // Well beyond a stray anti-aliased edge: the picture has a body.
        EXPECT_GT(visiblePixels(img), img.width() * img.height() / 20);
    }
}

TEST(ImagesTest, TextDrawnOverAPictureLandsOnALightOpaqueArea) {
    for (const Picture& p : kPictures) {
        if (p.lightArea.isNull())
            continue;
        SCOPED_TRACE(p.name);
        const QPixmap pm = Images::named(QString::fromUtf8(p.name));
        const QImage img = pm.toImage();
        const qreal dpr = pm.devicePixelRatio();
        const QRect area(QPointF(p.lightArea.topLeft() * dpr).toPoint(),
                         QPointF(p.lightArea.bottomRight() * dpr).toPoint());
        int dark = 0;
        for (int y = area.top(); y < area.bottom(); ++y)
            for (int x = area.left(); x < area.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                dark += c.alpha() < 250 || c.red() < 225 || c.green() < 225 || c.blue() < 225;
            }
        EXPECT_EQ(dark, 0) << "pixels in " << area.x() << "," << area.y() << " " << area.width() << "x"
                           << area.height();
    }
}

TEST(ImagesTest, UnknownNameHasNoPicture) {
    EXPECT_FALSE(Images::exists(QStringLiteral("map_car_x")));
    EXPECT_TRUE(Images::named(QStringLiteral("map_car_x")).isNull());
}

} // namespace
} // namespace kvr
