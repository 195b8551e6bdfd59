// The client's real screens, tapped through as a member does, against
// kvr-server's logic in the test program: after each step the test reads the
// server's own state, so a client and a server that drift apart fail here.
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <iostream>
#include <mutex>

#include "ServiceTest.h"
#include "app/KVRTabBarController.h"
#include "app/WBTabBarButton.h"
#include "app/account/KVRLoginViewController.h"
#include "app/core/DataService.h"
#include "platform/ActivityOverlay.h"
#include "platform/Clock.h"
#include "platform/LocationService.h"
#include "platform/NavigationController.h"
#include "platform/Settings.h"
#include "platform/TableView.h"
#include "platform/Widgets.h"
#include "tools/server/Fleet.h"
#include "tools/server/ProtocolServer.h"

namespace kvr::test {

// Under the sanitizer on a busy machine a round trip takes its time; a wait
// ends as soon as its condition holds.
constexpr int kServerWaitMs = 20000;

class OwnServerTest : public ServiceTest {
protected:
    // The sample member every flow signs in as.
    static constexpr const char* kMobile = "13912345678";
    static constexpr const char* kPassword = "123456";

    void SetUp() override {
        ServiceTest::SetUp();
        LocationService::useScriptedFixes();
        server.setLogSink([this](const QString& line) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log << line;
        });
        ASSERT_TRUE(server.listen());
        // The fixture's fake stays idle: every request goes to kvr-server's logic.
        Settings::setOverride(QString::fromLatin1(Settings::BaseUrl), server.baseUrl());
    }
    void TearDown() override {
        if (HasFailure()) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            std::cerr << "kvr-server's log:\n"
                      << m_log.join('\n').toStdString() << "\n"
                      << "window: " << saveWindowPicture("e2e").toStdString() << "\n";
        }
        ServiceTest::TearDown();
    }

    // The login screen as the client shows it without a session: phone and
    // password typed, "登录" tapped, until the tab shell replaces it.
    void logIn() {
        window()->setRootViewController(new NavigationController(new KVRLoginViewController));
        processEvents();
        setText(byName<QLineEdit>("userNameTF"), QString::fromLatin1(kMobile));
        setText(byName<QLineEdit>("pwdTF"), QString::fromLatin1(kPassword));
        ASSERT_TRUE(click(byName<QWidget>("loginBut")));
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<KVRTabBarController*>(window()->rootViewController()); },
                              kServerWaitMs))
            << "the tab shell did not follow the login";
        shell = qobject_cast<KVRTabBarController*>(window()->rootViewController());
        settle();
        ASSERT_EQ(server.sessionCount(), 1);
    }

    // Every request sent has been answered and its completion has run; the
    // server is idle, so its state can be read.
    void settle() {
        EXPECT_TRUE(waitUntil([] { return DataService::transfersRunning() == 0 && !ActivityOverlay::isVisible(); },
                              kServerWaitMs))
            << "requests still running: " << DataService::transfersRunning();
        processEvents(50);
    }

    // Taps a tab's button; its stack, back at whatever it shows.
    NavigationController* tab(int index) {
        EXPECT_TRUE(click(shell->barButtons().value(index)));
        settle();
        return qobject_cast<NavigationController*>(shell->viewControllers().value(index));
    }
    ViewController* top() {
        auto* nav = qobject_cast<NavigationController*>(shell->viewControllers().value(shell->selectedIndex()));
        return nav ? nav->topViewController() : nullptr;
    }
    template <class Screen>
    Screen* waitForTop() {
        waitUntil([&] { return qobject_cast<Screen*>(top()) != nullptr; }, kServerWaitMs);
        settle();
        return qobject_cast<Screen*>(top());
    }

    // The alert on top says `text`; the member taps `button`.
    void answerAlert(const QString& text, const QString& button = QStringLiteral("确定")) {
        ASSERT_TRUE(waitUntil([] { return topAlert() != nullptr; }, kServerWaitMs))
            << "no alert «" << text.toStdString() << "»";
        EXPECT_EQ(topAlert()->message(), text);
        ASSERT_TRUE(pressAlertButton(button));
        processEvents(50);
    }
    bool waitForToast(const QString& text) {
        return waitUntil([&] { return toasts().contains(text); }, kServerWaitMs);
    }

    // Whether a label below root shows that whole text (cut with "…" or not).
    static bool showsText(QWidget* root, const QString& text) {
        for (QLabel* l : root->findChildren<QLabel*>())
            if (l->isVisibleTo(root) && wholeText(l) == text)
                return true;
        return false;
    }
    // The row showing that text, scrolled into view once the loads a scroll
    // started (more rows) are in; nullptr when none does.
    TableViewCell* rowShowing(TableView* table, int section, const QString& text) {
        for (int r = 0; r < table->numberOfRows(section); ++r) {
            table->scrollToRow({section, r}, TableView::ScrollPosition::Middle);
            processEvents();
            TableViewCell* cell = table->cellForRow({section, r});
            if (!cell || !showsText(cell, text))
                continue;
            settle();
            table->scrollToRow({section, r}, TableView::ScrollPosition::Middle);
            processEvents();
            cell = table->cellForRow({section, r});
            return cell && showsText(cell, text) ? cell : nullptr;
        }
        return nullptr;
    }
    // A plate as the rows show it: without its note in brackets.
    static bool plainPlate(const QString& plate) {
        return !plate.isEmpty() && !plate.contains(QLatin1Char('(')) && !plate.contains(QChar(0xFF08));
    }

    // The member's server side: read only while no request runs (settle()).
    std::shared_ptr<server::Member> member() const { return server.memberByMobile(QString::fromLatin1(kMobile)); }
    // A list of the member's records with key == value.
    static QList<QJsonObject> withValue(const QJsonArray& list, const QString& key, const QString& value) {
        QList<QJsonObject> out;
        for (const QJsonValue& v : list)
            if (server::valueText(v.toObject().value(key)) == value)
                out << v.toObject();
        return out;
    }
    QString carState(const QString& vin) const {
        for (const server::FleetCar& c : server.fleet().cars())
            if (c.record.value("vin").toString() == vin)
                return c.record.value("state").toString();
        return QStringLiteral("(no such car)");
    }

    server::ProtocolServer server;
    QPointer<KVRTabBarController> shell;

private:
    std::mutex m_logMutex;
    QStringList m_log;
};

} // namespace kvr::test
