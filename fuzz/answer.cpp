// The answer reader against the tree path it replaces: what AnswerReader
// reads must equal DataService::filterNilOrNULL of the parsed document, and
// each record readList fills must equal dicToObject of its normalised element.
#include "Fuzz.h"
#include "app/core/AnswerReader.h"
#include "app/core/DataService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

using namespace kvr;

namespace {

// A record with both first-letter spellings in play and a property named
// like the keys the list sits under.
class Row : public BaseModel {
public:
    QVariant amount, name, state, list, a;
    bool operator==(const Row& o) const {
        return amount == o.amount && name == o.name && state == o.state && list == o.list && a == o.a;
    }

protected:
    QVariant* slotFor(const QString& key) override {
        static const RecordFields<Row> table{{"amount", &Row::amount},
                                             {"Name", &Row::name},
                                             {"state", &Row::state},
                                             {"list", &Row::list},
                                             {"a", &Row::a}};
        return table.find(this, key);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json = fuzz::bytes(data, size);

    QVariant read;
    const bool readOk = AnswerReader::read(json, &read);

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    const bool treeOk = error.error == QJsonParseError::NoError;
    // The tree parser lets through some text the reader refuses (invalid
    // UTF-8, nesting past the reader's depth); whatever both take must agree.
    if (readOk && treeOk) {
        const QVariant tree =
            doc.isObject() ? DataService::filterNilOrNULL(doc.object()) : DataService::filterNilOrNULL(doc.array());
        FUZZ_CHECK(read == tree);
    }

    QVariantMap head;
    std::vector<Row> rows;
    const bool listOk = AnswerReader::readList(json, &head, &rows);
    FUZZ_CHECK(listOk == readOk);
    if (!listOk)
        return 0;
    const QVariantMap answer = read.toMap();
    const QVariantList elements = answerList(answer);
    // The head is the answer without data.list, when that is a list.
    QVariantMap expectedHead = answer;
    QVariantMap dataMap = answer.value(QStringLiteral("data")).toMap();
    if (dataMap.value(QStringLiteral("list")).typeId() == QMetaType::QVariantList) {
        dataMap.remove(QStringLiteral("list"));
        expectedHead.insert(QStringLiteral("data"), dataMap);
    }
    FUZZ_CHECK(head == expectedHead);

    FUZZ_CHECK(rows.size() <= size_t(elements.size()));
    std::vector<Row> expected;
    for (const QVariant& e : elements) {
        if (rows.size() == size_t(elements.size()) || e.typeId() == QMetaType::QVariantMap) {
            Row r;
            r.dicToObject(e.toMap());
            expected.push_back(r);
        }
    }
    FUZZ_CHECK(rows == expected);
    return 0;
}
