// What the READMEs promise of the sample data, read from their tables at test time: each
// sample member's facts and each sample code hold against kvr-server, asked through its
// protocol as the client asks.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>

#include "ProtocolServerFixture.h"
#include "platform/QrCode.h"

using namespace kvr;
using namespace kvr::testtools;

namespace {

// The rows of the first table after the heading line, without its head and rule; cells
// trimmed, code quotes dropped.
QList<QStringList> tableAfter(const char* file, const QString& heading) {
    // An unreadable file and a missing heading both give an empty list, so it is the callers'
    // row-count assertions that report a moved README or a renamed heading.
    QFile f(QDir(QStringLiteral(KVR_SOURCE_DIR)).filePath(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    QList<QStringList> rows;
    qsizetype i = lines.indexOf(heading);
    if (i < 0)
        return {};
    while (++i < lines.size() && !lines[i].startsWith(QLatin1Char('|'))) {
    }
    // i stands on the table's head here; adding 2 passes the head and the rule below it. The first
    // line that doesn't begin with a bar ends the table.
    for (i += 2; i < lines.size() && lines[i].startsWith(QLatin1Char('|')); ++i) {
        QStringList cells = lines[i].split(QLatin1Char('|'));
        // "| a | b |" splits into four pieces, the outer two empty; mid(1, 2) keeps the two cells.
        cells = cells.mid(1, cells.size() - 2);
        for (QString& c : cells)
            c = c.trimmed().remove(QLatin1Char('`'));
        rows << cells;
    }
    return rows;
}

// "five", "2" → 5, 2; -1 for anything else.
int countIn(const QString& word) {
    static const QStringList words = {"no",  "one",   "two",   "three", "four", "five",
                                      "six", "seven", "eight", "nine",  "ten"};
    bool ok = false;
    const int n = word.toInt(&ok);
    // The place in the list is the number: "no" gives 0, "five" 5, "Ten" 10. An unknown word gets
    // indexOf's own -1.
    return ok ? n : int(words.indexOf(word.toLower()));
}

QString codeIn(const QString& file) {
    return QrCode::decode(QImage(QDir(QStringLiteral(KVR_SAMPLE_CODES)).filePath(file)));
}

// Turns the prose of a table's notes into checks: a phrase it knows becomes a question to the
// server, and other wording is passed over.
class ReadmeSamplesTest : public ProtocolServerTest {
protected:
    // The README's numbers in notes, each checked against the member's answers. Returns how
    // many facts it checked.
    int checkFacts(const QString& notes, const QString& token, const QString& memberId) {
        int facts = 0;
        const auto found = [&notes](const char* pattern) {
            return QRegularExpression(QString::fromUtf8(pattern)).match(notes);
        };
        // "PIN 1234" asks for exactly 1234. "no PIN" has no digits after it, so it falls to the
        // second branch, where the server must refuse the query instead of answering with an empty
        // PIN.
        if (const auto m = found("PIN (\\d+)"); m.hasMatch()) {
            EXPECT_EQ(cmd("20009", {{"memberId", memberId}}, token)["data"].toObject()["pin"].toString(),
                      m.captured(1));
            ++facts;
        } else if (notes.contains("no PIN")) {
            EXPECT_EQ(state(cmd("20009", {{"memberId", memberId}}, token)), 0);
            ++facts;
        }
        const QJsonObject account = cmd("20002", {}, token)["data"].toObject()["member"].toObject();
        // Amounts are compared as text, so the server must answer with the same two decimals as
        // the README: "5.5" would not pass for "5.50".
        if (const auto m = found("balance (\\d+\\.\\d\\d)"); m.hasMatch()) {
            EXPECT_EQ(account["amount"].toString(), m.captured(1)) << "balance";
            ++facts;
        }
        if (const auto m = found("deposit (\\d+\\.\\d\\d)"); m.hasMatch()) {
            EXPECT_EQ(account["deposit"].toString(), m.captured(1)) << "deposit";
            ++facts;
        }
        const QJsonArray messages = cmd("70001", {}, token)["data"].toObject()["list"].toArray();
        int unread = 0;
        // An isRead of "1" counts as unread here, whatever the key's name suggests; the comparison
        // adds 1 or 0.
        for (const QJsonValue& v : messages)
            unread += v.toObject()["isRead"].toString() == "1";
        // The word before "messages" need not be a number. countIn gives -1 for such a word, and
        // the phrase is then no fact rather than a failed one.
        if (const auto m = found("(\\w+) messages"); m.hasMatch() && countIn(m.captured(1)) >= 0) {
            EXPECT_EQ(messages.size(), countIn(m.captured(1))) << "messages";
            ++facts;
        }
        // "all unread" also matches this pattern, with "all" as the word; its -1 sends it to the
        // branch below, which expects the unread count to equal the list's length.
        if (const auto m = found("(\\w+) unread"); m.hasMatch() && countIn(m.captured(1)) >= 0) {
            EXPECT_EQ(unread, countIn(m.captured(1))) << "unread";
            ++facts;
        } else if (notes.contains("all unread")) {
            EXPECT_EQ(unread, messages.size()) << "all unread";
            ++facts;
        }
        // The word has no guard here: one that countIn doesn't know gives -1, which no list size
        // equals, so the check fails.
        if (const auto m = found("(\\w+) cars being rented"); m.hasMatch()) {
            EXPECT_EQ(cmd("60004", {{"memberId", memberId}}, token)["data"].toObject()["list"].toArray().size(),
                      countIn(m.captured(1)));
            ++facts;
        }
        const QJsonObject member = cmd("10005", {}, token)["data"].toObject()["member"].toObject();
        if (notes.contains("staff card")) {
            EXPECT_EQ(member["cardType"].toString(), "1");
            ++facts;
        }
        if (notes.contains("no identity photos yet")) {
            EXPECT_EQ(member["handleState"].toString(), "0");
            ++facts;
        }
        return facts;
    }
};

} // namespace

TEST_F(ReadmeSamplesTest, TheSampleMemberTablesHoldAgainstTheServer) {
    const struct {
        const char* file;
        QString heading;
    } tables[] = {{"README.md", "### Sample members of the local server"},
                  {"tools/server/README.md", "## Sample members"}};
    for (const auto& t : tables) {
        const QList<QStringList> rows = tableAfter(t.file, t.heading);
        // A wrong row count stops the test at once, since the loop below would pass over an empty
        // table without checking a thing.
        ASSERT_EQ(rows.size(), 4) << t.file;
        for (const QStringList& row : rows) {
            SCOPED_TRACE(t.file + std::string(" ") + row[0].toStdString());
            const QString notes = row.last();
            const QJsonObject a = login(row[0], row[1]);
            // This row's login is meant to be refused with code 3, so there is no session whose
            // facts could be asked.
            if (notes.contains("another device")) {
                EXPECT_EQ(state(a), 0);
                EXPECT_EQ(a["data"].toObject()["code"].toString(), "3");
                continue;
            }
            ASSERT_EQ(state(a), 1) << msg(a).toStdString();
            const QJsonObject session = a["data"].toObject();
            // Zero facts means that no phrase was recognised; failing here keeps a reworded note
            // from passing unchecked.
            EXPECT_GT(checkFacts(notes, session["pkCode"].toString(), session["memberId"].toString()), 0)
                << "a row that says nothing checkable";
        }
    }
}

TEST_F(ReadmeSamplesTest, TheSampleCodesTableHoldsAgainstTheServer) {
    const QList<QStringList> rows = tableAfter("README.md", "### Sample codes and the vehicle inspection");
    ASSERT_GE(rows.size(), 10);
    QMap<QString, QString> codes; // file -> code, for the codes that name a record
    for (const QStringList& row : rows) {
        // Takes 17 capitals or digits, or a number, a comma and six digits, as in "12,000345".
        // Rows with other text are skipped before their picture is decoded.
        static const QRegularExpression record(QStringLiteral("^([A-Z0-9]{17}|\\d+,\\d{6})$"));
        if (!record.match(row[1]).hasMatch())
            continue;
        codes.insert(row[0], row[1]);
        EXPECT_EQ(codeIn(row[0]), row[1]) << row[0].toStdString() << ": the picture holds another code";
    }
    // operator[] on this map would insert an empty code for a missing file, so the three names
    // used below are required first.
    ASSERT_TRUE(codes.contains("rented-car.png") && codes.contains("free-car.png")
                && codes.contains("station-pile.png"));

    const QJsonObject session = login("13912345678", "123456")["data"].toObject();
    const QString token = session["pkCode"].toString(), memberId = session["memberId"].toString();
    const auto rentals = [&] {
        return cmd("60004", {{"memberId", memberId}}, token)["data"].toObject()["list"].toArray();
    };

    // The rented car: one of the member's cars out; once returned, scanning it rents it again.
    QString rentNum;
    for (const QJsonValue& v : rentals())
        if (v.toObject()["vin"].toString() == codes["rented-car.png"])
            rentNum = v.toObject()["rentNum"].toString();
    ASSERT_FALSE(rentNum.isEmpty()) << "not a car the member has out";
    // The return has to come first: a car that is out cannot be rented, even by the member who has
    // it.
    EXPECT_EQ(state(cmd("50007", {{"memberId", memberId}, {"rentNum", rentNum}}, token)), 1);
    const QJsonObject again = cmd("50003", {{"memberId", memberId}, {"vin", codes["rented-car.png"]}}, token);
    EXPECT_EQ(state(again), 1) << msg(again).toStdString();

    // The free car rents at once.
    const QJsonObject free = cmd("50003", {{"memberId", memberId}, {"vin", codes["free-car.png"]}}, token);
    EXPECT_EQ(state(free), 1) << msg(free).toStdString();
    QStringList out;
    for (const QJsonValue& v : rentals())
        out << v.toObject()["vin"].toString();
    EXPECT_TRUE(out.contains(codes["rented-car.png"]) && out.contains(codes["free-car.png"]));

    // The station and pile: reserved, then its door opens.
    const QStringList pile = codes["station-pile.png"].split(',');
    const QJsonObject reserved =
        cmd("50005", {{"stationId", pile[0]}, {"pileId", pile[1]}, {"memberId", memberId}}, token);
    EXPECT_EQ(state(reserved), 1) << msg(reserved).toStdString();
    const QJsonObject door = cmd("50008", {{"stationId", pile[0]}, {"pileId", pile[1]}, {"operate", "2"}}, token);
    EXPECT_EQ(state(door), 1) << msg(door).toStdString();
}

TEST_F(ReadmeSamplesTest, EachCarsListedStarsAreItsCommentAverage) {
    const QString token = loginToken("13912345678", "123456");
    const QJsonArray cars = cmd("40007", {}, token)["data"].toObject()["list"].toArray();
    ASSERT_EQ(cars.size(), 60);
    int rated = 0;
    for (const QJsonValue& v : cars) {
        const QJsonObject car = v.toObject();
        SCOPED_TRACE(car["numberPlate"].toString().toStdString());
        const QJsonObject page =
            cmd("70003", {{"vin", car["vin"]}, {"paging", "1"}, {"pageIndex", "1"}, {"pageSize", "10"}}, token)["data"]
                .toObject();
        // Unrated ("") and no comments ("0") both show no stars.
        EXPECT_DOUBLE_EQ(car["reViewValue"].toString().toDouble(), page["avgReViewValue"].toString().toDouble());
        EXPECT_EQ(car["reViewValue"].toString().isEmpty(), page["list"].toArray().isEmpty());
        rated += !car["reViewValue"].toString().isEmpty();
    }
    EXPECT_GT(rated, 40) << "the list keeps its variety";
}
