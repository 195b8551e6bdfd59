// A walk through every screen of the client, shared by the label census and
// the gallery: it signs in through the login screen, taps the tabs and the
// rows a member taps, and pushes the screens a walk cannot reach by a tap on
// their own stack with a record from the server's sample data.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

namespace kvr {
class NavigationController;
class TabBarController;
class ViewController;
} // namespace kvr

namespace kvr::test {

class ScreenWalk;

struct WalkStop {
    QString caption; // what the picture shows, unique in the walk
    QString screen;  // class name of the screen on top once the stop settled
    std::function<void(ScreenWalk&)> go;
    // A screen the stop passes on its way, still on the stack below.
    QString via = {};
};

class ScreenWalk {
public:
    // sample: the server's sample data, for the records of pushed screens.
    ScreenWalk(const QJsonObject& sample, QString account, QString password);

    static QList<WalkStop> stops();
    // Every class name a stop shows.
    static QStringList screens();

    // Runs every stop in order; `at` sees each once it settled, with the
    // screen on top (nullptr when the stop did not reach its class). `at`
    // returns false to end the walk.
    void run(const std::function<bool(const WalkStop&, ViewController*)>& at);

    // What stops use.
    void setRoot(ViewController* root);
    void signIn();
    NavigationController* tab(int index);
    void push(ViewController* screen);
    bool tapText(const QString& text);
    bool tapName(const QString& objectName);
    // The first visible widget of that class (a row), tapped.
    bool tapFirst(const char* className);
    void settle(int ms = 300);
    ViewController* top() const;
    QVariantMap record(const QString& list, int index = 0) const;
    QJsonObject member() const;

private:
    bool tapWidget(QWidget* w);
    void home();

    QJsonObject m_sample;
    QString m_account, m_password;
    TabBarController* m_shell = nullptr;
};

} // namespace kvr::test
