// Figure: what refusing an oversized answer costs the client. A tiny local
// server answers one heartbeat with a 50 MB list of zeros and every later one
// with a small answer. Prints the client's idle RSS, its peak RSS while the
// big answer is refused, and whether the next heartbeat (due one second
// after the big one) went out and was answered on time. The big answer is streamed without
// a length, so the cap must act while the body arrives.
//
//   build/bench/answer_cap_figure
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <httplib.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "app/core/DataService.h"
#include "platform/Settings.h"

namespace {

// kB of the process's resident set, current ("VmRSS") or peak ("VmHWM").
long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field)) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace

// The server runs in a child process, so that the figures are the client's alone.
int serve(int portPipe) {
    std::string big = R"({"state":1,"msg":"","data":{"list":[)";
    while (big.size() < 50u * 1024 * 1024)
        big += "0,";
    big += "0]}}";
    int beats = 0;
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(1); }; // answers in arrival order
    server.Post("/hb/heart.json", [&](const httplib::Request&, httplib::Response& res) {
        if (++beats != 2) {
            res.set_content(R"({"state":1,"msg":"","data":{"unreadMsgCount":"0"}})", "application/json");
            return;
        }
        // Streamed without a length, so the client learns the size only while
        // reading; a type the server does not compress.
        res.set_chunked_content_provider("image/jpeg", [&big](size_t offset, httplib::DataSink& sink) {
            const size_t n = std::min<size_t>(64 * 1024, big.size() - offset);
            if (!sink.write(big.data() + offset, n))
                return false;
            if (offset + n == big.size())
                sink.done();
            return true;
        });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (write(portPipe, &port, sizeof port) != sizeof port)
        return 1;
    server.listen_after_bind();
    return 0;
}

int main(int argc, char** argv) {
    int fds[2];
    if (pipe(fds) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0)
        return serve(fds[1]);
    int port = 0;
    if (read(fds[0], &port, sizeof port) != sizeof port)
        return 1;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();
    kvr::Settings::setOverride(QString::fromLatin1(kvr::Settings::BaseUrl),
                               QStringLiteral("http://127.0.0.1:%1/").arg(port));
    const QString heart = kvr::DataService::urlFor(kvr::DataService::HeartPath);
    int exitCode = 0;
    auto finish = [&](int code) {
        exitCode = code;
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    };

    // A warm-up beat, so that idle means a client that has talked to the server.
    kvr::DataService::requestData(heart, {}, [&](bool ok, const kvr::Answer&) {
        if (!ok)
            return finish(1);
        QTimer::singleShot(200, &app, [&] {
            const long idle = statusKb("VmRSS:");
            resetPeak();
            const qint64 sent = clock.elapsed();
            kvr::DataService::requestData(heart, {}, [&, idle, sent](bool ok, const kvr::Answer& a) {
                std::printf("50 MB answer: %s after %lld ms (%s)\n", ok ? "accepted" : "refused",
                            clock.elapsed() - sent, qPrintable(a.value(QStringLiteral("msg")).toString()));
                std::printf("idle RSS %ld kB, peak RSS while refusing %ld kB: %+ld kB\n", idle, statusKb("VmHWM:"),
                            statusKb("VmHWM:") - idle);
            });
            QTimer::singleShot(1000, &app, [&, sent] {
                const qint64 due = sent + 1000;
                const qint64 went = clock.elapsed();
                kvr::DataService::requestData(heart, {}, [&, due, went](bool ok, const kvr::Answer&) {
                    std::printf("next heartbeat due at +1000 ms went out %lld ms late, answered %s %lld ms later\n",
                                went - due, ok ? "ok" : "with a failure", clock.elapsed() - went);
                    finish(ok ? 0 : 1);
                });
            });
        });
    });
    app.exec();
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return exitCode;
}
