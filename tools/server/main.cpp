// kvr-server: the local protocol server with sample data (see tools/server/README.md).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "tools/server/ProtocolServer.h"

namespace {
// A whole-list answer (paging "2") carries every car: at this count already about 50 MB.
constexpr int kMaxCars = 100000;
} // namespace

// Reads the options, sets up the server completely, and only then listens and enters the event
// loop. It returns 2 for a bad option value or unusable data, 1 if listening fails, and otherwise
// the event loop's own code.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvr-server"));
    // KVR_VERSION must be a string literal: it is wrapped in QStringLiteral here and joined to
    // neighbouring literals in the help text below.
    QCoreApplication::setApplicationVersion(QStringLiteral(KVR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local server of the kvr client's protocol, with sample data."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("Address to listen on (default 127.0.0.1; another one warns)."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (default 5131)."),
                                  QStringLiteral("port"), QStringLiteral("5131"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Sample-data JSON to load instead of the built-in one."),
                                  QStringLiteral("file"));
    const QCommandLineOption apk(QStringLiteral("apk-version"),
                                 QStringLiteral("Version that command 30001 announces (default " KVR_VERSION ")."),
                                 QStringLiteral("version"), QStringLiteral(KVR_VERSION));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not log requests."));
    const QCommandLineOption cars(
        QStringLiteral("cars"),
        QStringLiteral("Serve N generated cars on the district's streets instead of the sample "
                       "cars (the same N gives the same cars)."),
        QStringLiteral("N"));
    const QCommandLineOption hold(
        QStringLiteral("hold"),
        QStringLiteral("Hold new car and pile reservations for SECONDS instead of their own hold "
                       "(to try their expiry)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption news(
        QStringLiteral("news"), QStringLiteral("Articles that command 10012 lists (default 25)."), QStringLiteral("N"));
    const QCommandLineOption failFirst(QStringLiteral("fail-first"),
                                       QStringLiteral("The first request of each of these commands answers "
                                                      "\"服务暂不可用\" (comma-separated, e.g. 40001,10012)."),
                                       QStringLiteral("cmds"));
    parser.addOptions({host, port, data, apk, quiet, cars, hold, news, failFirst});
    // Ends the program itself for --help, --version and unknown options, so nothing below runs in
    // those cases.
    parser.process(app);

    kvr::server::ProtocolServer server;
    // Without --data the server keeps the sample data it starts with.
    if (parser.isSet(data)) {
        QFile f(parser.value(data));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "kvr-server: cannot read %s: %s\n", qPrintable(f.fileName()),
                         qPrintable(f.errorString()));
            return 2;
        }
        QString error;
        if (!server.loadSampleData(f.readAll(), &error)) {
            std::fprintf(stderr, "kvr-server: bad sample data in %s: %s\n", qPrintable(f.fileName()),
                         qPrintable(error));
            return 2;
        }
    }
    // Comes after --data, so that the generated cars take the place of those in the loaded file.
    if (parser.isSet(cars)) {
        bool ok = false;
        const int count = parser.value(cars).toInt(&ok);
        // ok is false for text and for numbers beyond int, so both get the same message as a count
        // out of range. 0 is allowed.
        if (!ok || count < 0 || count > kMaxCars) {
            std::fprintf(stderr, "kvr-server: --cars wants a whole number from 0 to %d\n", kMaxCars);
            return 2;
        }
        server.useGeneratedCars(count);
    }
    if (parser.isSet(hold)) {
        bool ok = false;
        const int seconds = parser.value(hold).toInt(&ok);
        // A hold of 0 seconds would already be over when the next command settles the
        // reservations.
        if (!ok || seconds < 1) {
            std::fprintf(stderr, "kvr-server: --hold wants a whole number of seconds from 1\n");
            return 2;
        }
        server.setHoldSeconds(seconds);
    }
    if (parser.isSet(news)) {
        bool ok = false;
        const int count = parser.value(news).toInt(&ok);
        // 0 is allowed and makes the news list empty.
        if (!ok || count < 0 || count > 10000) {
            std::fprintf(stderr, "kvr-server: --news wants a whole number from 0 to 10000\n");
            return 2;
        }
        server.setNewsCount(count);
    }
    // Empty parts are skipped, so "40001,,10012" names two commands. Spaces are kept as part of a
    // name.
    if (parser.isSet(failFirst))
        server.setFailFirst(parser.value(failFirst).split(QLatin1Char(','), Qt::SkipEmptyParts));
    // Needs no isSet() test, because the option has a default.
    server.setApkVersion(parser.value(apk));
    if (parser.isSet(quiet))
        server.setLogSink(nullptr);

    bool portOk = false;
    // toUInt() already refuses a minus sign. The value stays a uint until it is checked, because
    // narrowing first would turn 70000 into port 4464.
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // QHostAddress reads numeric addresses and looks up no names, so localhost is translated by
    // hand. Any other host name gives a null address and is refused below.
    const QHostAddress address(parser.value(host) == QLatin1String("localhost") ? QStringLiteral("127.0.0.1")
                                                                                : parser.value(host));
    if (!portOk || portNumber > 65535 || address.isNull()) {
        std::fprintf(stderr, "kvr-server: bad --host or --port\n");
        return 2;
    }
    if (!address.isLoopback()) {
        std::fprintf(stderr,
                     "kvr-server: warning: %s is not a loopback address: other machines can reach this server, "
                     "which has no authentication and sample passwords\n",
                     qPrintable(address.toString()));
    }
    // The cast is exact after the range check above. Port 0 passes that check and by convention
    // leaves the choice of a free port to the system.
    if (!server.listen(address, quint16(portNumber))) {
        std::fprintf(stderr, "kvr-server: cannot listen on %s:%u: %s\n", qPrintable(address.toString()), portNumber,
                     qPrintable(server.errorString()));
        return 1;
    }
    std::fprintf(stderr, "kvr-server %s listening on %s (SMS code %s)\n", KVR_VERSION, qPrintable(server.baseUrl()),
                 qPrintable(server.smsCode()));
    // Makes the line visible before the event loop takes over, also to a program that waits for
    // it.
    std::fflush(stderr);
    return app.exec();
}
