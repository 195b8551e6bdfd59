// Writes the sample QR code pictures that the scanner's picture path and the
// README use: kvr-sample-codes OUTPUT_DIR [SERVER_PORT].
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "platform/media/QrCodec.h"
#include "tools/server/Fleet.h"
#include "tools/server/Piles.h"
#include "tools/server/ProtocolServer.h"

namespace {

// The code in a white square with a margin, as it would be printed.
QImage codePicture(const QString& text) {
    const QImage code = kvr::QrCodec::make(text, 360);
    QImage picture(480, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.drawImage(QPoint((480 - code.width()) / 2, (480 - code.height()) / 2), code);
    return picture;
}

// Stripes and circles, but no code.
QImage noCodePicture() {
    QImage picture(480, 480, QImage::Format_RGB32);
    picture.fill(QColor(244, 244, 244));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(30, 170, 55, 60 + 30 * i));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(80 + 60 * i, 240 + (i % 2 ? 60 : -60)), 50, 50);
    }
    return picture;
}

// The first car 13912345678 has out in kvr-server's built-in sample data.
QString rentedCar(const kvr::server::ProtocolServer& server) {
    if (const auto m = server.memberByMobile(QStringLiteral("13912345678")))
        for (const QJsonValue& v : m->rentals)
            if (v.toObject().value(QStringLiteral("rentState")).toString() == QLatin1String("3"))
                return v.toObject().value(QStringLiteral("vin")).toString();
    return QString();
}

// "station,pile" of the first idle pile of the first station: scanning it reserves the pile.
QString idlePile(const kvr::server::ProtocolServer& server) {
    const kvr::server::FleetStation& station = server.fleet().stations().value(0);
    for (const QJsonObject& pile : station.piles)
        if (pile.value(QStringLiteral("pileState")).toString() == kvr::server::PileState::kIdle)
            return station.id() + QLatin1Char(',') + pile.value(QStringLiteral("id")).toString();
    return QString();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kvr-sample-codes OUTPUT_DIR [SERVER_PORT]\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    const QString port = args.value(2, QStringLiteral("5131"));
    // The codes that name sample records come from the sample data itself.
    const kvr::server::ProtocolServer server;
    const QString rented = rentedCar(server), pile = idlePile(server);
    if (rented.isEmpty() || pile.isEmpty()) {
        std::fprintf(stderr, "kvr-sample-codes: the sample data has no car out or no idle pile\n");
        return 1;
    }
    const struct {
        const char* file;
        QString text;
    } codes[] = {
        // 13912345678 rents this car.
        {"rented-car.png", rented},
        // A free car on the map.
        {"free-car.png", QStringLiteral("LKVRS16E000001018")},
        {"station-pile.png", pile},
        {"link.png", QStringLiteral("http://127.0.0.1:%1/comment/AppDownload").arg(port)},
        {"other-text.png", QStringLiteral("澜途达 欢迎您")},
        // The inspected cars (staff card 13612345678): every item done, three items, none yet, locked.
        {"inspect-complete.png", QStringLiteral("LKVRS16E000001013")},
        {"inspect-three-items.png", QStringLiteral("LKVRS16E000001014")},
        {"inspect-new.png", QStringLiteral("LKVRS16E000001046")},
        {"inspect-locked.png", QStringLiteral("LKVRS16E000001026")},
        // One unit short of a VIN and one over: the inspection scanner refuses both.
        {"text-16.png", QStringLiteral("LKVRS16E00000101")},
        {"text-18.png", QStringLiteral("LKVRS16E0000010130")},
    };
    for (const auto& c : codes)
        if (!codePicture(c.text).save(out.filePath(QString::fromLatin1(c.file))))
            return 1;
    return noCodePicture().save(out.filePath(QStringLiteral("no-code.png"))) ? 0 : 1;
}
