/*
 * Gives a test an X server of its own and runs that test again inside it. The constructor starts
 * Xvfb and learns the display's name; runTest then starts this same program with a filter for the
 * current test and a marker in the environment. A test has to branch on inChild(), or the child
 * would start children in turn. The window lists come from the X server over Qt's own connection,
 * and xClick moves the real pointer.
 */
#include "XDisplay.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

#include "Ui.h"

namespace kvr::test {

XDisplay::XDisplay() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        m_why = QStringLiteral("Xvfb is not installed (scripts/deps.sh installs it)");
        return;
    }
    // Xvfb writes the display it took on descriptor 1, then runs on.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // The wait also ends when the server exits, so a failed start does not use up the ten seconds;
    // that is why the line is asked for once more afterwards.
    if (!m_server.waitForStarted(5000)
        || !waitUntil([&] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; }, 10000)
        || !m_server.canReadLine()) {
        m_why = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        return;
    }
    // A line reading 99 becomes ":99".
    m_name = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
}

XDisplay::~XDisplay() {
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        // Waits after a kill too, so that the process has ended before its QProcess is destroyed.
        m_server.waitForFinished(2000);
    }
}

bool XDisplay::inChild() {
    return qEnvironmentVariableIsSet("KVR_TEST_X_CHILD");
}

int XDisplay::runTest(QString* err, int timeoutMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVR_TEST_X_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_name);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Null outside a running test, so runTest has to be called from a test's body.
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    if (!child.waitForStarted(10000))
        return -1;
    QByteArray out, errors;
    // QProcess notices output and the exit through the event loop, which waitUntil keeps running.
    const bool ended = waitUntil(
        [&] {
            out += child.readAllStandardOutput();
            errors += child.readAllStandardError();
            return child.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    // Picks up what arrived after the last read in the loop or before the kill.
    out += child.readAllStandardOutput();
    errors += child.readAllStandardError();
    if (err)
        *err = QString::fromLocal8Bit(out + errors);
    // A crash gives -1, as a timeout does. A child whose test skipped itself also ends with 0.
    return ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Null on a platform other than xcb, such as offscreen; the window lists are then empty.
    return x11 ? x11->connection() : nullptr;
}

// Lists windows below w, not w itself. Viewable means that the window and its ancestors are
// mapped. A window may vanish between two requests, hence the null checks; xcb leaves the replies
// to the caller to free.
void collect(xcb_connection_t* c, xcb_window_t w, bool deep, QList<quint32>& out) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
            out << children[i];
        std::free(a);
        if (deep)
            collect(c, children[i], true, out);
    }
    std::free(tree);
}

} // namespace

QList<quint32> shownTopLevelWindows() {
    QList<quint32> out;
    if (xcb_connection_t* c = connection())
        collect(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, false, out);
    return out;
}

QList<quint32> shownWindowsInside(quint32 w) {
    QList<quint32> out;
    if (xcb_connection_t* c = connection())
        collect(c, w, true, out);
    return out;
}

bool xClick(QPoint global) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
    // Our event loop runs during the wait, so our windows can already react. Success means that
    // xdotool has finished, not that the click has been handled.
    return waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 10000)
           && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

} // namespace kvr::test
