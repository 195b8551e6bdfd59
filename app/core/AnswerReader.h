#pragma once
#include <QByteArray>
#include <QVariant>

namespace kvr {

// Reads a JSON answer straight into its normalised form: objects become
// QVariantMap, arrays QVariantList, every other value a text (null the empty
// text, numbers their decimal text, booleans "1"/"0"). The result equals
// DataService::filterNilOrNULL of the parsed document, in one pass and without
// the intermediate document, since answers can hold thousands of records.
// A top-level null or an empty body reads as nothing (an invalid QVariant).
// Returns false for text that is not JSON or nests deeper than maxDepth.
class AnswerReader {
public:
    static constexpr int maxDepth = 512;
    static bool read(const QByteArray& json, QVariant* out);
};

} // namespace kvr
