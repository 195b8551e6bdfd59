// Stands in for the desktop's link opener (xdg-open): a real program the
// client runs with each link, which answers as the desktop would, by its exit:
// 0 for the schemes it takes, 3 (xdg-open's "no program for it") for others,
// or what the test chose. Installed for its lifetime through the opener setting.
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include "Ui.h"
#include "platform/Application.h"
#include "platform/Settings.h"

namespace kvr::test {

class LinkTaker {
public:
    // Takes the links of these schemes; none named: every scheme.
    explicit LinkTaker(const QStringList& schemes = {}) {
        write("schemes", schemes.isEmpty() ? QString() : schemes.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        answerWith(0);
        const QString script = program();
        write("xdg-open",
              QStringLiteral("#!/bin/sh\n"
                             "d='%1'\n"
                             "if [ -s \"$d/schemes\" ] && ! grep -qxF -- \"${1%%:*}\" \"$d/schemes\"; then exit 3; fi\n"
                             "read mode < \"$d/mode\"\n"
                             "case \"$mode\" in 0|run) printf '%s\\n' \"$1\" >> \"$d/taken\";; esac\n"
                             "if [ \"$mode\" = run ]; then\n"
                             "  while [ -d \"$d\" ] && [ ! -e \"$d/stop\" ]; do sleep 0.05; done\n"
                             "  exit 0\n"
                             "fi\n"
                             "exit \"$mode\"\n")
                  .arg(m_dir.path()));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Settings::setOverride(QString::fromLatin1(Application::OpenerKey), script);
    }
    ~LinkTaker() {
        letRunningEnd();
        Settings::setOverride(QString::fromLatin1(Application::OpenerKey), qEnvironmentVariable("KVR_LINKS_OPENER"));
    }
    LinkTaker(const LinkTaker&) = delete;
    LinkTaker& operator=(const LinkTaker&) = delete;

    // The opener ends with this code for the schemes it takes (0 takes the link).
    void answerWith(int exitCode) { write("mode", QString::number(exitCode) + QLatin1Char('\n')); }
    // The opener takes the link and keeps running, as one waiting for the browser.
    void keepRunning() { write("mode", QStringLiteral("run\n")); }
    // A running opener ends (exit 0), as when the browser it waited for closes.
    void letRunningEnd() { write("stop", QString()); }

    // The links the opener took, as handed over.
    QStringList takenTexts() const {
        QFile f(path("taken"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QList<QUrl> taken() const {
        QList<QUrl> urls;
        for (const QString& t : takenTexts())
            urls << QUrl(t, QUrl::StrictMode);
        return urls;
    }
    void clear() { QFile::remove(path("taken")); }
    QString program() const { return path("xdg-open"); }

    // Runs the event loop until every hand-over has its answer (an opener
    // still running answers after the grace on the Clock).
    static bool settle() {
        return waitUntil([] { return Application::shared()->handOversRunning() == 0; });
    }

private:
    QString path(const char* name) const { return QDir(m_dir.path()).filePath(QLatin1String(name)); }
    void write(const char* name, const QString& text) {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }
    QTemporaryDir m_dir;
};

} // namespace kvr::test
