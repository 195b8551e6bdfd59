// Shared by the account-screen tests: a login stack to push screens on, and
// the server's usual answers to the SMS-code commands.
#pragma once

#include <QImage>
#include <QJsonObject>

#include "ServiceTest.h"
#include "app/account/KVRLoginViewController.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

namespace kvr::test {

// A picture of one colour, as the photo picker would hand it back.
inline QImage picture(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class AccountScreenTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        clearToasts();
    }
    // A fresh login screen as the root of the window's stack, with vc pushed on it.
    template <class T>
    T* pushOnLoginStack(T* vc) {
        nav = new NavigationController(new KVRLoginViewController);
        window()->setRootViewController(nav);
        nav->pushViewController(vc, false);
        processEvents(10);
        return vc;
    }
    static kvr::test::Answer codeSent(const QString& msg = QStringLiteral("验证码已发送")) {
        return kvr::test::Answer::ok(QJsonObject{{"code", "1"}}, msg);
    }
    static Button* button(const QString& title) { return qobject_cast<Button*>(byText(title)); }
    // Waits for the toast and says whether it came.
    static bool toasted(const QString& text, int ms = 3000) {
        return waitUntil([&] { return toasts().contains(text); }, ms);
    }
    // The message of the alert on top, dismissed with its only button.
    static QString takeAlert() {
        AlertView* a = topAlert();
        if (!a)
            return QString();
        const QString m = a->message();
        pressAlertButton(QStringLiteral("确定"));
        processEvents(5);
        return m;
    }
    static QStringList keysOf(const QJsonObject& o) {
        QStringList k = o.keys();
        k.sort();
        return k;
    }

    NavigationController* nav = nullptr;
};

} // namespace kvr::test
