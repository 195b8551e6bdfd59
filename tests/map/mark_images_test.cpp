/*
 * Checks the mark pictures against the table of car states. For each state both picture names must
 * exist, and one opaque pixel from the mark's head must match the state's colour, by hue or as a
 * dark grey.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "map/KVRCarModel.h"
#include "platform/Images.h"

namespace kvr {
namespace {

// The head of a mark, just above its label band, in the mark's own colour.
QColor headColour(const QString& image) {
    const QPixmap pm = Images::named(image);
    const QSizeF size = pm.deviceIndependentSize();
    const QPointF head(size.width() / 2, size.height() == 42 ? 23 : 21);
    return pm.toImage().pixelColor((head * pm.devicePixelRatio()).toPoint());
}

// Hue is a circle of 360 degrees, so the shorter way round counts: 350 and 10 are 20 apart, not
// 340.
int hueDistance(const QColor& a, const QColor& b) {
    const int d = std::abs(a.hsvHue() - b.hsvHue());
    return std::min(d, 360 - d);
}

TEST(MarkImagesTest, EveryCarStateHasBothMarksTintedInItsColour) {
    for (const KVRCarState& state : KVRCarState::all()) {
        for (const QString& image : {state.markImage, state.largeMarkImage}) {
            SCOPED_TRACE(image.toStdString());
            ASSERT_TRUE(Images::exists(image));
            const QColor head = headColour(image);
            EXPECT_EQ(head.alpha(), 255);
            // Hue means little for a nearly grey colour, so such states are checked for low
            // saturation and darkness instead.
            if (state.color.hsvSaturation() < 40) {
                EXPECT_LT(head.hsvSaturation(), 40);
                EXPECT_LT(head.value(), 200);
            } else {
                EXPECT_GT(head.hsvSaturation(), 120);
                EXPECT_LE(hueDistance(head, state.color), 25) << head.name().toStdString();
            }
        }
    }
}

} // namespace
} // namespace kvr
