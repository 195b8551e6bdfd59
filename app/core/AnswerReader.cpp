#include "app/core/AnswerReader.h"

#include <QHash>
#include <map>
#include <QLocale>
#include <QString>
#include <cmath>
#include <cstdlib>

namespace kvr {

namespace {

class Reader {
public:
    Reader(const char* p, const char* end) : m_p(p), m_end(end) {}

    bool document(QVariant* out) {
        skipSpace();
        if (m_p == m_end) {
            *out = QVariant();
            return true;
        }
        bool isNull = false;
        if (!value(out, 0, &isNull))
            return false;
        skipSpace();
        if (m_p != m_end)
            return false;
        if (isNull)
            *out = QVariant();
        return true;
    }

private:
    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool literal(const char* word, int n) {
        if (m_end - m_p < n || std::memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    bool value(QVariant* out, int depth, bool* isNull = nullptr) {
        if (m_p >= m_end)
            return false;
        switch (*m_p) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"': {
            QString s;
            if (!string(&s))
                return false;
            *out = std::move(s);
            return true;
        }
        case 't':
            if (!literal("true", 4))
                return false;
            *out = QStringLiteral("1");
            return true;
        case 'f':
            if (!literal("false", 5))
                return false;
            *out = QStringLiteral("0");
            return true;
        case 'n':
            if (!literal("null", 4))
                return false;
            if (isNull)
                *isNull = true;
            *out = QString();
            return true;
        default:
            return number(out);
        }
    }

    bool object(QVariant* out, int depth) {
        if (depth > AnswerReader::maxDepth)
            return false;
        ++m_p;  // {
        std::map<QString, QVariant> map;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            *out = QVariantMap(std::move(map));
            return true;
        }
        for (;;) {
            skipSpace();
            if (m_p >= m_end || *m_p != '"')
                return false;
            QString key;
            if (!string(&key, true))
                return false;
            skipSpace();
            if (m_p >= m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            QVariant v;
            if (!value(&v, depth))
                return false;
            // Records usually arrive in key order, so the end is the right hint;
            // a repeated key keeps its last value, as a parsed document would.
            if (map.empty() || map.rbegin()->first < key)
                map.emplace_hint(map.end(), std::move(key), std::move(v));
            else
                map.insert_or_assign(std::move(key), std::move(v));
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == '}') {
                ++m_p;
                *out = QVariantMap(std::move(map));
                return true;
            }
            return false;
        }
    }

    bool array(QVariant* out, int depth) {
        if (depth > AnswerReader::maxDepth)
            return false;
        ++m_p;  // [
        QVariantList list;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            *out = std::move(list);
            return true;
        }
        for (;;) {
            skipSpace();
            QVariant v;
            if (!value(&v, depth))
                return false;
            list.append(std::move(v));
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == ']') {
                ++m_p;
                *out = std::move(list);
                return true;
            }
            return false;
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool string(QString* out, bool intern = false) {
        ++m_p;  // opening quote
        const char* start = m_p;
        bool escaped = false;
        while (m_p < m_end && *m_p != '"') {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c < 0x20)
                return false;
            if (c == '\\') {
                escaped = true;
                if (++m_p >= m_end)
                    return false;
            }
            ++m_p;
        }
        if (m_p >= m_end)
            return false;
        const QByteArrayView raw(start, m_p - start);
        ++m_p;  // closing quote
        if (!escaped) {
            if (intern) {
                // Keys repeat in every record: share one text per key.
                auto it = m_keys.constFind(QByteArray::fromRawData(raw.data(), raw.size()));
                if (it != m_keys.constEnd()) {
                    *out = *it;
                    return true;
                }
                *out = QString::fromUtf8(raw);
                m_keys.insert(raw.toByteArray(), *out);
                return true;
            }
            *out = QString::fromUtf8(raw);
            return true;
        }
        return unescape(raw, out);
    }

    bool unescape(QByteArrayView raw, QString* out) {
        QString s;
        s.reserve(raw.size());
        const char* p = raw.data();
        const char* end = p + raw.size();
        while (p < end) {
            const char* run = p;
            while (p < end && *p != '\\')
                ++p;
            if (p > run)
                s += QString::fromUtf8(run, p - run);
            if (p >= end)
                break;
            ++p;  // backslash
            switch (*p++) {
            case '"': s += QLatin1Char('"'); break;
            case '\\': s += QLatin1Char('\\'); break;
            case '/': s += QLatin1Char('/'); break;
            case 'b': s += QLatin1Char('\b'); break;
            case 'f': s += QLatin1Char('\f'); break;
            case 'n': s += QLatin1Char('\n'); break;
            case 'r': s += QLatin1Char('\r'); break;
            case 't': s += QLatin1Char('\t'); break;
            case 'u': {
                if (end - p < 4)
                    return false;
                int v = 0;
                for (int k = 0; k < 4; ++k) {
                    const int h = hex(p[k]);
                    if (h < 0)
                        return false;
                    v = v * 16 + h;
                }
                p += 4;
                s += QChar(char16_t(v));
                break;
            }
            default:
                return false;
            }
        }
        *out = std::move(s);
        return true;
    }

    bool number(QVariant* out) {
        const char* start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
            return false;
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        bool integral = true;
        if (m_p < m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
                return false;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
                return false;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        const QByteArrayView token(start, m_p - start);
        // Integers that a double holds exactly keep their digits; every other
        // number takes the shortest text of its double, as a parsed document would.
        const qsizetype digits = token.size() - (token.startsWith('-') ? 1 : 0);
        if (integral && digits <= 15) {
            *out = token == "-0" ? QStringLiteral("0") : QString::fromLatin1(token);
            return true;
        }
        const double d = std::strtod(QByteArray(token.data(), token.size()).constData(), nullptr);
        if (!std::isfinite(d))
            return false;
        if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
            *out = QString::number(qint64(d));
        else
            *out = QString::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }

    const char* m_p;
    const char* m_end;
    QHash<QByteArray, QString> m_keys;
};

}  // namespace

bool AnswerReader::read(const QByteArray& json, QVariant* out) {
    Reader r(json.constData(), json.constData() + json.size());
    QVariant v;
    if (!r.document(&v))
        return false;
    *out = std::move(v);
    return true;
}

} // namespace kvr
