// What only a real X display shows (windows of other processes inside ours, which
// window is which): a test starts Xvfb of its own and runs itself again there.
#pragma once

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QString>

namespace kvr::test {

class XDisplay {
public:
    // Starts Xvfb on a free display; running() false (and why()) when it cannot.
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool running() const { return !m_name.isEmpty(); }
    QString why() const { return m_why; }
    // ":N"
    QString name() const { return m_name; }

    // True inside the child that runTest started.
    static bool inChild();
    // Runs the current test again in a child process on this display (Qt's xcb platform);
    // its exit code (-1 when it did not end within timeoutMs), its standard error in *err.
    int runTest(QString* err, int timeoutMs = 100000);

private:
    QProcess m_server;
    QString m_name;
    QString m_why;
};

// Inside the child, from the X server: the mapped windows directly on the screen, and the
// mapped windows anywhere inside window w.
QList<quint32> shownTopLevelWindows();
QList<quint32> shownWindowsInside(quint32 w);
// A press and release of the left button at a point of the screen, through the X server's
// input as a member's would come (xdotool).
bool xClick(QPoint global);

} // namespace kvr::test
