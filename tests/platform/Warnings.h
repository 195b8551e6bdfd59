// Collects the warnings logged while a test step runs.
#pragma once
#include <QStringList>
#include <QtGlobal>

namespace kvr::test {

// Qt takes a plain function pointer as handler, so it can capture nothing: the lines sit in one
// static list, which each new instance empties. Messages of other types are dropped meanwhile.
class Warnings {
public:
    Warnings() {
        lines().clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type == QtWarningMsg || type == QtCriticalMsg)
                lines().append(msg);
        });
    }
    ~Warnings() { qInstallMessageHandler(m_previous); }
    QStringList seen() const { return lines(); }

private:
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler m_previous;
};

} // namespace kvr::test
