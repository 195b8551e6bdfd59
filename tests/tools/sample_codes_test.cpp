// The sample code pictures the build makes read back as the codes the README
// lists, and those codes still name what the sample data holds.
#include <QDir>
#include <QImage>
#include <QJsonArray>

#include "ProtocolServerFixture.h"
#include "platform/QrCode.h"
#include "tools/server/Fleet.h"

using namespace kvr;
using namespace kvr::testtools;

namespace {

// The file is looked up in the folder KVR_SAMPLE_CODES names at build time, so the tests do not
// depend on the working directory.
QString codeIn(const char* file) {
    return QrCode::decode(QImage(QDir(QStringLiteral(KVR_SAMPLE_CODES)).filePath(QLatin1String(file))));
}

} // namespace

TEST_F(ProtocolServerTest, SampleCodePicturesReadAsTheirCodes) {
    // QString() compares equal to any empty string, so the last case asks only that no text is
    // found.
    const struct {
        const char* file;
        QString code;
    } cases[] = {
        {"rented-car.png", "LKVRS16E000001031"},
        {"free-car.png", "LKVRS16E000001018"},
        {"station-pile.png", "101,101009"},
        {"link.png", "http://127.0.0.1:5131/comment/AppDownload"},
        {"other-text.png", "澜途达 欢迎您"},
        {"inspect-complete.png", "LKVRS16E000001013"},
        {"inspect-three-items.png", "LKVRS16E000001014"},
        {"inspect-new.png", "LKVRS16E000001046"},
        {"inspect-locked.png", "LKVRS16E000001026"},
        {"text-16.png", "LKVRS16E00000101"},
        {"text-18.png", "LKVRS16E0000010130"},
        {"no-code.png", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Loading is checked apart from decoding, so a picture that is absent or unreadable is
        // reported as that and not as a wrong code.
        ASSERT_FALSE(QImage(QDir(QStringLiteral(KVR_SAMPLE_CODES)).filePath(QLatin1String(c.file))).isNull());
        EXPECT_EQ(codeIn(c.file), c.code);
    }
}

TEST_F(ProtocolServerTest, SampleCodesNameARentalAFreeCarAndAStation) {
    const QString token = loginToken("13912345678", "123456");
    QStringList rented;
    for (const QJsonValue& v : cmd("60004", {}, token)["data"].toObject()["list"].toArray())
        rented << v.toObject()["vin"].toString();
    EXPECT_TRUE(rented.contains(codeIn("rented-car.png")));

    const QString free = codeIn("free-car.png");
    // The length comes first: an empty code would also be missing from the rented list and pass
    // the next check for nothing.
    ASSERT_EQ(free.size(), 17);
    EXPECT_FALSE(rented.contains(free));
    // Stays false when no car in the fleet carries this vin, so the check below also covers a code
    // that names nothing.
    bool idle = false;
    for (const server::FleetCar& car : server.fleet().cars())
        if (car.record["vin"].toString() == free)
            idle = car.record["state"].toString() == "0" && car.position.has_value();
    EXPECT_TRUE(idle) << "an idle car on the map";

    // The code holds two numbers: "101,101009" splits into the station id "101" and the six
    // characters "101009". Only the first is looked up in the fleet.
    const QStringList pile = codeIn("station-pile.png").split(',');
    ASSERT_EQ(pile.size(), 2);
    EXPECT_EQ(pile[1].size(), 6);
    bool station = false;
    for (const server::FleetStation& s : server.fleet().stations())
        station = station || s.id() == pile[0];
    EXPECT_TRUE(station);
}

TEST_F(ProtocolServerTest, InspectionSampleCodesNameTheInspectedCarsAndTwoOtherLengths) {
    const QString staff = loginToken("13612345678", "123456");
    for (const char* file :
         {"inspect-complete.png", "inspect-three-items.png", "inspect-new.png", "inspect-locked.png"}) {
        SCOPED_TRACE(file);
        const QString vin = codeIn(file);
        ASSERT_EQ(vin.size(), 17);
        // State 1 alone would not show that the car has anything to inspect, hence the check for a
        // non-empty item list too.
        const QJsonObject answer = cmd("90002", {{"vin", vin}}, staff);
        EXPECT_EQ(state(answer), 1);
        EXPECT_FALSE(answer["data"].toObject()["list"].toArray().isEmpty());
    }
    // 16 and 18 lie just either side of the 17 characters that the vehicle codes above have.
    EXPECT_EQ(codeIn("text-16.png").size(), 16);
    EXPECT_EQ(codeIn("text-18.png").size(), 18);
}
