// The about screen: picture, version line and the company profile's form.
#include <gtest/gtest.h>

#include "Ui.h"
#include "app/core/AppVersion.h"
#include "member/KVRAboutViewController.h"
#include "member/KVRMySettingViewController.h"
#include "platform/ActivityOverlay.h"
#include "platform/NavigationController.h"
#include "platform/ScrollView.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// Puts the about screen on a navigation stack above the settings screen, finds its views by object
// name and checks where they lie. Positions are mapped to the screen's own coordinates, so they
// take in the scroll offset. The first test reads the page at rest, the second drags it to both
// ends, and both expect the picture at (0, 64) when nothing is scrolled.
TEST(AboutTest, ShowsThePictureTheVersionAndTheProfileBelowIt) {
    auto* nav = new NavigationController(new KVRMySettingViewController);
    window()->setRootViewController(nav);
    auto* about = new KVRAboutViewController;
    about->setTitleLabStr(QStringLiteral("关于澜途达"));
    nav->pushViewController(about, false);
    processEvents(10);

    EXPECT_EQ(about->shownTitle(), "关于澜途达");
    auto* picture = byName<ImageView>("aboutPicture", about);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->imageName(), "list_tu4");
    EXPECT_EQ(picture->size(), QSize(about->width(), 150));
    EXPECT_EQ(picture->mapTo(about, QPoint(0, 0)), QPoint(0, 64));

    auto* version = byName<QLabel>("versionLab", about);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), "澜途达租赁（version for iOS:" + AppVersion::current() + "）");
    EXPECT_EQ(version->y(), 165);

    auto* profile = byName<QLabel>("profileLab", about);
    ASSERT_NE(profile, nullptr);
    // QRect::bottom() is the last row inside the rectangle, so the + 1 means no gap: the version
    // line takes rows 165 to 184 and the profile starts at 185.
    EXPECT_EQ(profile->y(), version->geometry().bottom() + 1);
    EXPECT_EQ(profile->geometry(), QRect(15, 185, about->width() - 30, 620));
    const QString text = profile->text();
    // Counts UTF-16 units with the layout in them: 28 blanks at the paragraph starts and 6 line
    // breaks between, which leaves 587 for the words.
    EXPECT_EQ(text.size(), 621);
    const QStringList paragraphs = text.split("\n\n");
    ASSERT_EQ(paragraphs.size(), 4);
    for (const QString& p : paragraphs) {
        EXPECT_TRUE(p.startsWith("       ") && !p.startsWith("        ")) << "seven blanks open each paragraph";
        EXPECT_FALSE(p.contains('\n'));
    }
    // The content reaches down to the profile's bottom, so all of it can be scrolled to.
    EXPECT_EQ(profile->parentWidget()->height(), profile->geometry().bottom() + 1);
}

// A drag moves the page as on every list: up to the profile's end, and a
// pull past the top settles back.
TEST(AboutTest, TheProfileDragsLikeEveryList) {
    auto* nav = new NavigationController(new KVRMySettingViewController);
    window()->setRootViewController(nav);
    auto* about = new KVRAboutViewController;
    nav->pushViewController(about, false);
    processEvents(10);
    ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
    auto* scroll = byName<ScrollView>("aboutScroll", about);
    ASSERT_NE(scroll, nullptr);
    auto* profile = byName<QLabel>("profileLab", about);
    const int before = profile->mapTo(about, QPoint(0, 0)).y();
    ASSERT_TRUE(drag(profile, QPoint(100, 300), QPoint(100, 100)));
    processEvents(600);
    const int moved = before - profile->mapTo(about, QPoint(0, 0)).y();
    EXPECT_GE(moved, 150) << "the content followed the finger";
    // Six drags of 390 pixels make 2340, far more than the page's 805, so the last ones push
    // against the end.
    for (int i = 0; i < 6; ++i) {
        drag(scroll->viewport(), QPoint(100, 450), QPoint(100, 60));
        processEvents(600);
    }
    // The point at y = height() is one row below the label, so it equals the page's height when
    // the last row just shows.
    const QPoint end = profile->mapTo(about, QPoint(0, profile->height()));
    EXPECT_LE(end.y(), about->height()) << "the profile's end can be reached";
    EXPECT_GE(end.y(), about->height() - 5) << "and no further";
    ASSERT_TRUE(drag(scroll->viewport(), QPoint(100, 100), QPoint(100, 400)));
    // Again more travel than the page is high, so the late pulls start with the content already at
    // the top.
    for (int i = 0; i < 10; ++i) {
        drag(scroll->viewport(), QPoint(100, 60), QPoint(100, 500));
        processEvents(600);
    }
    EXPECT_EQ(byName<ImageView>("aboutPicture", about)->mapTo(about, QPoint(0, 0)), QPoint(0, 64))
        << "pulled past the top, it settles back";
}

} // namespace
