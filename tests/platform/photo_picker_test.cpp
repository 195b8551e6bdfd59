// The photo picker's library: Qt's file dialog in Chinese, fitted to the
// phone-sized window, opening where the member keeps pictures, and a chosen
// file that is not a picture said so.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Ui.h"
#include "platform/Application.h"
#include "platform/PhotoPicker.h"
#include "platform/Settings.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// googletest builds a new fixture for each test, so a folder made in one home is not seen by the
// next test. The temporary folder is removed together with the fixture.
class PhotoPickerTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test goes on with an
        // unusable home.
        ASSERT_TRUE(home.isValid());
        // A home of our own: where the dialog opens depends on what it holds.
        qputenv("HOME", home.path().toLocal8Bit());
        // Without this variable Qt looks for the desktop's folder settings under HOME/.config.
        // That is inside the empty temporary home, so the machine's own pictures folder can't leak
        // in.
        qunsetenv("XDG_CONFIG_HOME");
        window();
        clearToasts();
    }
    // Events are processed between opening and asking for the dialog, so it has had its turn to
    // appear. The result is checked for null by each caller before use.
    QFileDialog* openLibrary(PhotoPicker& picker) {
        picker.openLibrary();
        processEvents(20);
        return picker.libraryDialog();
    }
    QTemporaryDir home;
};

TEST_F(PhotoPickerTest, TheDialogSpeaksChineseAndFitsTheWindow) {
    // The translations go in before the dialog is opened, so its buttons and labels are built with
    // Chinese texts.
    ASSERT_TRUE(Application::installQtTranslations());
    PhotoPicker picker(window());
    QFileDialog* dialog = openLibrary(picker);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());

    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "取消");
    // Offending words are collected rather than failed one by one, so a failure names them
    // together. Hidden widgets are skipped, since the member can't read them.
    QStringList english;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        for (const QString& word : {QStringLiteral("Open"), QStringLiteral("Cancel"), QStringLiteral("Look in"),
                                    QStringLiteral("File name"), QStringLiteral("Files of type")})
            if (w->isVisible() && visibleTexts(w).join('|').contains(word))
                english << word;
    EXPECT_TRUE(english.isEmpty()) << english.join(", ").toStdString();

    // A dialog's geometry is in screen coordinates, so the window's rectangle is mapped to the
    // screen before the two are compared.
    const QRect win(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    EXPECT_LE(dialog->width(), window()->width());
    EXPECT_LE(dialog->height(), window()->height());
    // Either the framed dialog starts inside the window or its area without the frame lies wholly
    // inside. A title bar reaching above the window is therefore accepted.
    EXPECT_TRUE(win.contains(dialog->frameGeometry().topLeft()) || win.contains(dialog->geometry()));
    picker.cancel();
}

TEST_F(PhotoPickerTest, OpensAtThePicturesFolderElseHome) {
    {
        PhotoPicker picker(window());
        QFileDialog* dialog = openLibrary(picker);
        ASSERT_NE(dialog, nullptr);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which would make equal folders look different as text.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(home.path()).canonicalPath())
            << "no pictures folder: home";
        picker.cancel();
    }
    // The folder is made only after the first picker is gone. The second picker has to notice it,
    // so the place can't be remembered from the earlier opening.
    ASSERT_TRUE(QDir(home.path()).mkdir("Pictures"));
    PhotoPicker picker(window());
    QFileDialog* dialog = openLibrary(picker);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(home.filePath("Pictures")).canonicalPath());
    picker.cancel();
}

// Pictures exists for both rows, which tells the cases apart: "samples" must beat it, while "gone"
// is never created and must fall back to Pictures rather than to home.
TEST_F(PhotoPickerTest, AConfiguredFolderWinsWhileItExists) {
    ASSERT_TRUE(QDir(home.path()).mkpath("Pictures"));
    ASSERT_TRUE(QDir(home.path()).mkpath("samples"));
    const struct {
        const char* configured;
        const char* opens;
    } cases[] = {{"samples", "samples"}, {"gone", "Pictures"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        Settings::setOverride(QString::fromLatin1(Settings::PhotosFolder), home.filePath(c.configured));
        PhotoPicker picker(window());
        QFileDialog* dialog = openLibrary(picker);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(home.filePath(c.opens)).canonicalPath());
        picker.cancel();
    }
    // Overrides are set on Settings itself and not on the fixture, so a configured folder left
    // behind would reach into later tests.
    Settings::clearOverrides();
}

// The failing file has a picture's extension but plain text inside, so it can be turned down only
// by reading it.
TEST_F(PhotoPickerTest, AChosenFileThatIsNotAPictureIsToastedAndHandsBackNothing) {
    const struct {
        const char* name;
        bool picture;
    } cases[] = {{"notes.jpg", false}, {"card.png", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The toast from the unreadable file must be gone before the good picture's row, which
        // expects none.
        clearToasts();
        const QString path = home.filePath(c.name);
        if (c.picture) {
            QImage img(64, 48, QImage::Format_RGB32);
            img.fill(Qt::red);
            ASSERT_TRUE(img.save(path));
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a picture at all");
        }
        PhotoPicker picker(window());
        QSignalSpy finished(&picker, &PhotoPicker::finished);
        QFileDialog* dialog = openLibrary(picker);
        ASSERT_NE(dialog, nullptr);
        // The member types the file's name and opens it.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // This field is found by the object name it has in Qt's own widget dialog. A native system
        // dialog would offer no such child.
        ASSERT_NE(name, nullptr);
        setText(name, c.name);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        // The button is waited for because clicking a disabled button does nothing, and the test
        // would then hang on a signal that never comes.
        ASSERT_TRUE(waitUntil([&] { return buttons->button(QDialogButtonBox::Open)->isEnabled(); }));
        click(buttons->button(QDialogButtonBox::Open));
        ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
        // finished is sent for the unreadable file too, with an empty list, so the receiver hears
        // back once in both cases.
        const auto items = finished.first().first().value<QList<PhotoItem>>();
        if (c.picture) {
            ASSERT_EQ(items.size(), 1);
            // The size must be that of the saved file, 64 by 48, which shows the full picture is
            // handed on unscaled.
            EXPECT_EQ(items.first().fullResolutionImage.size(), QSize(64, 48));
            EXPECT_TRUE(toasts().isEmpty());
        } else {
            EXPECT_TRUE(items.isEmpty());
            EXPECT_EQ(toasts(), QStringList{"无法读取该图片"});
        }
    }
}

} // namespace
