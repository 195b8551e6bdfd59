#include "app/core/AnswerReader.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <map>
#include <simdjson.h>
#include <string_view>
#include <unordered_map>

namespace kvr {

namespace {

namespace dom = simdjson::dom;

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

private:
    QVariant object(dom::object o) {
        std::map<QString, QVariant> map;
        for (dom::key_value_pair kv : o) {
            QString key = keyText(kv.key);
            QVariant v = value(kv.value);
            // Records usually arrive in key order, so the end is the right hint;
            // a repeated key keeps its last value, as a parsed document would.
            if (map.empty() || map.rbegin()->first < key)
                map.emplace_hint(map.end(), std::move(key), std::move(v));
            else
                map.insert_or_assign(std::move(key), std::move(v));
        }
        return QVariantMap(std::move(map));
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

    std::unordered_map<std::string_view, QString> m_keys;
};

bool blank(const QByteArray& json) {
    for (char c : json)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return false;
    return true;
}

}  // namespace

QString AnswerReader::numberText(double d) {
    if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
        return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

bool AnswerReader::read(const QByteArray& json, QVariant* out) {
    if (blank(json)) {
        *out = QVariant();
        return true;
    }
    // One parser for the whole run keeps its buffers between answers.
    static dom::parser parser = [] {
        dom::parser p;
        if (p.allocate(64 * 1024, maxDepth) != simdjson::SUCCESS)
            qFatal("cannot allocate the answer parser");
        return p;
    }();
    if (parser.capacity() < size_t(json.size()) && parser.allocate(size_t(json.size()), maxDepth) != simdjson::SUCCESS)
        return false;
    dom::element root;
    if (parser.parse(json.constData(), size_t(json.size())).get(root) != simdjson::SUCCESS)
        return false;
    const dom::element_type type = root.type();
    if (type != dom::element_type::OBJECT && type != dom::element_type::ARRAY) {
        *out = QVariant();   // a bare text, number or null is no answer
        return true;
    }
    *out = Converter().value(root);
    return true;
}

} // namespace kvr
