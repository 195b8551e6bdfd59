#pragma once
#include <QByteArray>
#include <QVariant>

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
    // The text of a JSON number, as a parsed document gives it: integers a
    // double holds exactly keep their digits, every other number the shortest
    // text of its double.
    static QString numberText(double d);
};

} // namespace kvr
