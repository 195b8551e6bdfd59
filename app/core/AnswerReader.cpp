#include "app/core/AnswerReader.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <map>
#include <optional>
#include <simdjson.h>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvr {

namespace {

namespace dom = simdjson::dom;

using SlotLookup = QVariant* (*)(BaseModel&, const QString&);

class Converter {
public:
    QVariant value(dom::element e) {
        switch (e.type()) {
        case dom::element_type::OBJECT:
            return object(dom::object(e));
        case dom::element_type::ARRAY: {
            const dom::array a(e);
            QVariantList list;
            list.reserve(qsizetype(a.size()));
            for (dom::element v : a)
                list.append(value(v));
            return list;
        }
        case dom::element_type::STRING: {
            const std::string_view s(e);
            return QString::fromUtf8(s.data(), qsizetype(s.size()));
        }
        case dom::element_type::INT64: {
            const int64_t n(e);
            // Digits a double keeps exactly are copied; longer ones round as a double would.
            if (n > -9007199254740992LL && n < 9007199254740992LL)
                return QString::number(n);
            return AnswerReader::numberText(double(n));
        }
        case dom::element_type::UINT64:
            return AnswerReader::numberText(double(uint64_t(e)));
        case dom::element_type::DOUBLE:
            return AnswerReader::numberText(double(e));
        case dom::element_type::BOOL:
            return bool(e) ? QStringLiteral("1") : QStringLiteral("0");
        case dom::element_type::NULL_VALUE:
            return QString();
        }
        return {};
    }

    // `drop` is a path of keys left out: its last key at the level it names.
    QVariantMap object(dom::object o, std::span<const std::string_view> drop = {}) {
        std::map<QString, QVariant> map;
        for (dom::key_value_pair kv : o) {
            QVariant v;
            if (!drop.empty() && kv.key == drop.front()) {
                if (drop.size() == 1)
                    continue;
                v = kv.value.is_object() ? QVariant(object(dom::object(kv.value), drop.subspan(1))) : value(kv.value);
            } else {
                v = value(kv.value);
            }
            QString key = keyText(kv.key);
            // Records usually arrive in key order, so the end is the right hint;
            // a repeated key keeps its last value, as a parsed document would.
            if (map.empty() || map.rbegin()->first < key)
                map.emplace_hint(map.end(), std::move(key), std::move(v));
            else
                map.insert_or_assign(std::move(key), std::move(v));
        }
        return QVariantMap(std::move(map));
    }

    // What dicToObject of the normalised object gives, building only the
    // values the record keeps. In the normalised map the greatest of the keys
    // a property answers to has the last word ("amount" over "Amount", which
    // sorts first), and a repeated key its last value: one pass picks each
    // property's winning element, which alone is converted, so a row that
    // repeats a key costs no more than its length.
    void fill(dom::object o, BaseModel& record, SlotLookup slotFor) {
        char* base = reinterpret_cast<char*>(&record);
        size_t column = 0;
        for (dom::key_value_pair kv : o) {
            const ptrdiff_t offset = slotOffset(column++, kv.key, record, slotFor);
            if (offset < 0)
                continue;
            // Slots are QVariant members: a slot's place indexes its winner
            // without a search.
            const size_t at = size_t(offset) / sizeof(QVariant);
            if (at >= m_winnerAt.size()) {
                m_winnerAt.resize(at + 1, -1);
                m_lastText.resize(at + 1);
            }
            int& w = m_winnerAt[at];
            if (w < 0) {
                w = int(m_winners.size());
                m_winners.push_back({offset, at, kv.key, kv.value});
            } else if (m_winners[size_t(w)].key <= kv.key) { // property names are ASCII: byte order is the map's
                m_winners[size_t(w)].key = kv.key;
                m_winners[size_t(w)].value = kv.value;
            }
        }
        for (const Winner& w : m_winners) {
            *reinterpret_cast<QVariant*>(base + w.offset) = keptValue(w.at, w.value);
            m_winnerAt[w.at] = -1;
        }
        m_winners.clear();
    }

private:
    struct Winner {
        ptrdiff_t offset;
        size_t at;
        std::string_view key;
        dom::element value;
    };

    // Where a key lands in a record of the list's type (every record of a
    // type keeps a key in the same member), -1 for nowhere. Rows of a list
    // repeat their keys in the same order, so the key the previous row had in
    // this column is tried first; every key is asked of the record once.
    ptrdiff_t slotOffset(size_t column, std::string_view key, BaseModel& record, SlotLookup slotFor) {
        if (column < m_columns.size() && m_columns[column].key == key)
            return m_columns[column].offset;
        ptrdiff_t offset = -1;
        if (auto it = m_offsets.find(key); it != m_offsets.end()) {
            offset = it->second;
        } else {
            if (!key.empty())
                if (const QVariant* slot = slotFor(record, keyText(key)))
                    offset = reinterpret_cast<const char*>(slot) - reinterpret_cast<const char*>(&record);
            m_offsets.emplace(key, offset);
        }
        if (column < m_columns.size())
            m_columns[column] = {key, offset};
        else
            m_columns.push_back({key, offset});
        return offset;
    }

    // A text equal to the one the previous record kept in the same property
    // shares it: lists repeat codes, dates and empty texts down a column.
    QVariant keptValue(size_t at, dom::element e) {
        if (e.type() != dom::element_type::STRING)
            return value(e);
        const std::string_view s(e);
        LastText& last = m_lastText[at];
        if (!last.set || last.bytes != s)
            last = {true, s, QString::fromUtf8(s.data(), qsizetype(s.size()))};
        return last.text;
    }

    // Keys repeat in every record of a list: share one text per key. The views
    // point into the parser's document, which outlives the conversion.
    QString keyText(std::string_view k) {
        auto it = m_keys.find(k);
        if (it != m_keys.end())
            return it->second;
        QString s = QString::fromUtf8(k.data(), qsizetype(k.size()));
        m_keys.emplace(k, s);
        return s;
    }

    struct Column {
        std::string_view key;
        ptrdiff_t offset;
    };
    struct LastText {
        bool set = false;
        std::string_view bytes;
        QString text;
    };

    std::unordered_map<std::string_view, QString> m_keys;
    std::vector<Winner> m_winners;
    std::vector<int> m_winnerAt;      // by a slot's place in the record; -1 for none yet
    std::vector<LastText> m_lastText; // by a slot's place in the record
    std::unordered_map<std::string_view, ptrdiff_t> m_offsets;
    std::vector<Column> m_columns; // the previous row's keys, in its order
};

bool blank(const QByteArray& json) {
    for (char c : json)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return false;
    return true;
}

enum class Parsed { Refused, Nothing, Container };

// Parses into the run's one parser (it keeps its buffers between answers);
// the root stays valid until the next parse.
Parsed parse(const QByteArray& json, dom::element* root) {
    if (blank(json))
        return Parsed::Nothing;
    static dom::parser parser = [] {
        dom::parser p;
        if (p.allocate(64 * 1024, AnswerReader::maxDepth) != simdjson::SUCCESS)
            qFatal("cannot allocate the answer parser");
        return p;
    }();
    if (parser.capacity() < size_t(json.size())
        && parser.allocate(size_t(json.size()), AnswerReader::maxDepth) != simdjson::SUCCESS)
        return Parsed::Refused;
    if (parser.parse(json.constData(), size_t(json.size())).get(*root) != simdjson::SUCCESS)
        return Parsed::Refused;
    const dom::element_type type = root->type();
    // A bare text, number or null is no answer.
    return type == dom::element_type::OBJECT || type == dom::element_type::ARRAY ? Parsed::Container : Parsed::Nothing;
}

} // namespace

QString AnswerReader::numberText(double d) {
    if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
        return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

bool AnswerReader::read(const QByteArray& json, QVariant* out) {
    dom::element root;
    switch (parse(json, &root)) {
    case Parsed::Refused:
        return false;
    case Parsed::Nothing:
        *out = QVariant();
        return true;
    case Parsed::Container:
        *out = Converter().value(root);
        return true;
    }
    return false;
}

bool AnswerReader::readList(const QByteArray& json, QVariantMap* head, const std::function<void(size_t)>& reserve,
                            const std::function<BaseModel&()>& add) {
    dom::element root;
    const Parsed parsed = parse(json, &root);
    if (parsed == Parsed::Refused)
        return false;
    if (parsed == Parsed::Nothing || !root.is_object()) {
        *head = QVariantMap(); // a top-level list is no answer object either
        return true;
    }
    // The list the normalised answer holds: the last `list` of the last `data`.
    const dom::object answer(root);
    std::optional<dom::element> data, list;
    for (dom::key_value_pair kv : answer)
        if (kv.key == "data")
            data = kv.value;
    if (data && data->is_object())
        for (dom::key_value_pair kv : dom::object(*data))
            if (kv.key == "list")
                list = kv.value;

    Converter converter;
    if (!list || !list->is_array()) {
        *head = converter.object(answer);
        return true;
    }
    static constexpr std::string_view dataList[] = {"data", "list"};
    *head = converter.object(answer, dataList);
    const dom::array elements(*list);
    reserve(elements.size());
    const SlotLookup slotFor = [](BaseModel& r, const QString& key) { return r.slotFor(key); };
    for (dom::element e : elements)
        if (e.is_object()) { // anything else is no record, as in every list
            BaseModel& record = add();
            converter.fill(dom::object(e), record, slotFor);
            record.didFill();
        }
    return true;
}

} // namespace kvr
