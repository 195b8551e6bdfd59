#pragma once
#include <QByteArray>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "app/core/BaseModel.h"

namespace kvr {

// Reads a JSON answer (parsed by simdjson) straight into its normalised form:
// objects become QVariantMap, arrays QVariantList, every other value a text
// (null the empty text, numbers their decimal text, booleans "1"/"0"). The
// result equals DataService::filterNilOrNULL of the parsed document, without a
// QJsonDocument in between, since answers can hold thousands of records.
// An empty body and a top-level text, number, boolean or null read as nothing
// (an invalid QVariant). Returns false for text that is not JSON (invalid
// UTF-8 included) or nests deeper than maxDepth.
class AnswerReader {
public:
    static constexpr int maxDepth = 512;
    static bool read(const QByteArray& json, QVariant* out);

    // A list answer read straight into records: `head` is the normalised
    // answer without `data.list`, and each object of `data.list` (when it is
    // an array) fills one record as dicToObject of its normalised object
    // would; other elements give no record, and keys the record has no
    // property for are skipped unread. Linear in the answer's size. Without
    // such a list the head keeps everything and there are no records. Refuses
    // what read refuses, leaving both outputs untouched.
    template <class Record>
    static bool readList(const QByteArray& json, QVariantMap* head, std::vector<Record>* records) {
        std::vector<Record> filled;
        const bool ok = readList(
            json, head, [&filled](size_t n) { filled.reserve(n); },
            [&filled]() -> BaseModel& { return filled.emplace_back(); });
        if (ok)
            *records = std::move(filled);
        return ok;
    }

    // The text of a JSON number, as a parsed document gives it: integers a
    // double holds exactly keep their digits, every other number the shortest
    // text of its double.
    static QString numberText(double d);

private:
    static bool readList(const QByteArray& json, QVariantMap* head, const std::function<void(size_t)>& reserve,
                         const std::function<BaseModel&()>& add);
};

} // namespace kvr
