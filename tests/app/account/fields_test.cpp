// The form rows every account screen shares: the grey lines between the rows
// show across the whole row, and each field offers its clear button when
// its screen says it should.
#include <gtest/gtest.h>

#include <QToolButton>

#include "AccountScreens.h"
#include "app/account/KVRAccountSupport.h"
#include "app/account/KVRDeviceViewController.h"
#include "app/account/KVREditPasswdViewController.h"
#include "app/account/KVRPhoneNORegisterViewController.h"
#include "app/account/KVRResetPwdViewController.h"
#include "app/account/KVRRetrievePwdViewController.h"
#include "app/account/KVRUserInfoViewController.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// Opens account screens by enum value and checks the form rows they share, once by pixel and once
// by the state of the clear button. FieldsTest::open() builds the wanted screen and returns it as
// a plain ViewController, so the table-driven tests can treat different screens alike and find
// their panel or fields by type or object name. gapsAlong() reads a grabbed image of the panel,
// while clearButtonShown() looks at the widgets inside a field.
enum class Screen { Login, Register, Retrieve, Device, Reset, Change, UserInfo };

class FieldsTest : public AccountScreenTest {
protected:
    // Login becomes the root of a stack of its own; the other screens are pushed on top of a login
    // stack. Either way the result is the screen to be examined, and nullptr is left for a value
    // without a case.
    ViewController* open(Screen screen) {
        switch (screen) {
        case Screen::Login: {
            nav = new NavigationController(new KVRLoginViewController);
            window()->setRootViewController(nav);
            // Gives the event loop a turn so the screen can be set up before it is examined.
            processEvents(10);
            return nav->topViewController();
        }
        case Screen::Register:
            return pushOnLoginStack(new KVRPhoneNORegisterViewController);
        case Screen::Retrieve:
            return pushOnLoginStack(new KVRRetrievePwdViewController);
        case Screen::Device: {
            auto* s = new KVRDeviceViewController;
            s->setPhoneNO(QString()); // not a number: the member types it
            return pushOnLoginStack(s);
        }
        case Screen::Reset:
            return pushOnLoginStack(new KVRResetPwdViewController);
        case Screen::UserInfo:
            return pushOnLoginStack(new KVRUserInfoViewController);
        case Screen::Change: {
            auto* s = new KVREditPasswdViewController;
            s->setTitleLabStr("修改密码");
            return pushOnLoginStack(s);
        }
        }
        return nullptr;
    }
};

// Pixels of `img` along row y from x0 to the end that are not the separator colour.
int gapsAlong(const QImage& img, int y, int x0) {
    // Zero means an unbroken line from x0 to the right edge. In an image 375 pixels wide, x0 = 18
    // tests columns 18 to 374.
    int gaps = 0;
    for (int x = x0; x < img.width(); ++x)
        gaps += img.pixelColor(x, y) != Colors::separator();
    return gaps;
}

TEST_F(FieldsTest, RowLinesShowAcrossTheFieldsAndTheCodeButton) {
    const struct {
        Screen screen;
        const char* name;
        int rows;
    } cases[] = {
        {Screen::Login, "login", 2},   {Screen::Register, "register", 3}, {Screen::Retrieve, "retrieve", 2},
        {Screen::Device, "device", 2}, {Screen::Reset, "reset", 2},       {Screen::UserInfo, "user info", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewController* s = open(c.screen);
        auto* panel = s->findChild<KVRFieldPanel*>();
        ASSERT_NE(panel, nullptr);
        // A row is 45 pixels high, so two rows make 90 and three make 135. The y values below are
        // derived from this, hence the check before any pixel is read.
        ASSERT_EQ(panel->height(), c.rows * 45);
        // Text in the fields must not hide the lines either.
        for (auto* f : panel->findChildren<TextField*>())
            if (f->isEnabled() && !f->isReadOnly())
                setText(f, "13912345678");
        const QImage img = panel->grab().toImage();
        EXPECT_EQ(gapsAlong(img, 0, 0), 0) << "top edge";
        // A dividing line is the last pixel row of the form row above it: y = 44 and 89 in a panel
        // of three rows. These lines are tested from x = 18, while the top and bottom edges must
        // run from x = 0. With a single row the loop has nothing to do.
        for (int row = 1; row < c.rows; ++row)
            EXPECT_EQ(gapsAlong(img, row * 45 - 1, 18), 0) << "between rows " << row - 1 << " and " << row;
        EXPECT_EQ(gapsAlong(img, c.rows * 45 - 1, 0), 0) << "bottom edge";
        // The rows between the lines are white, not grey.
        EXPECT_EQ(img.pixelColor(10, 22), QColor(Qt::white));
    }
}

// Qt puts the clear button into the line edit as a QToolButton child. isVisibleTo() asks about
// visibility relative to the field, so the answer does not depend on whether the window itself is
// on screen. Another visible tool button in the field would count too.
bool clearButtonShown(TextField* f) {
    for (auto* b : f->findChildren<QToolButton*>())
        if (b->isVisibleTo(f))
            return true;
    return false;
}

TEST_F(FieldsTest, ClearButtonShowsWhileEditingOrAlwaysAsEachScreenSays) {
    const struct {
        Screen screen;
        const char* field;
        bool always;
    } cases[] = {
        {Screen::Login, "userNameTF", false},    {Screen::Login, "pwdTF", false},
        {Screen::Register, "userNameTF", false}, {Screen::Register, "codeTF", false},
        {Screen::Register, "pwdTF", false},      {Screen::Retrieve, "userNameTF", false},
        {Screen::Retrieve, "codeTF", false},     {Screen::Device, "userNameTF", false},
        {Screen::Device, "codeTF", false},       {Screen::Reset, "pwdTF", false},
        {Screen::Reset, "pwdTF2", false},        {Screen::Change, "pwdTF", true},
        {Screen::Change, "newPwdTF", true},      {Screen::Change, "newPwdTF2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ViewController* s = open(c.screen);
        auto* field = byName<TextField>(c.field, s);
        ASSERT_NE(field, nullptr);
        // Editing ends when a different field takes the focus. The first field of the screen is
        // used for that, or the last one when the first is the field under test.
        const auto others = s->findChildren<TextField*>();
        TextField* other = others.first() == field ? others.last() : others.first();
        // With only one field on the screen, first and last would be the same and the focus would
        // never move.
        ASSERT_NE(other, field);

        // The field needs some text, as Qt offers no clear button on an empty one.
        setText(field, "123456");
        processEvents(5);
        EXPECT_TRUE(clearButtonShown(field)) << "while editing";
        other->setFocus();
        processEvents(5);
        EXPECT_FALSE(field->hasFocus());
        // Without focus the two kinds differ: the password change fields keep their button, the
        // others hide it.
        EXPECT_EQ(clearButtonShown(field), c.always) << "after editing";
        field->setFocus();
        processEvents(5);
        EXPECT_TRUE(clearButtonShown(field)) << "editing again";
    }
}

} // namespace
