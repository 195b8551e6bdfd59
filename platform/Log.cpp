#include "platform/Log.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kvr {

Q_LOGGING_CATEGORY(lcService, "kvr.service", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "kvr.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "kvr.app", QtInfoMsg)

namespace {

const QString kMask = QStringLiteral("******");

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The index just past the JSON string that starts at from (a quote); the text's end when
// it is cut short inside it.
qsizetype stringEnd(const QString& text, qsizetype from) {
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == u'"')
            return i + 1;
    }
    return text.size();
}

// The index just past the JSON value that starts at from: a string, an object or array
// (nesting counted, strings skipped), or a bare scalar.
qsizetype valueEnd(const QString& text, qsizetype from) {
    if (from >= text.size())
        return from;
    if (text[from] == u'"')
        return stringEnd(text, from);
    if (text[from] == u'{' || text[from] == u'[') {
        int depth = 0;
        for (qsizetype i = from; i < text.size();) {
            const QChar c = text[i];
            if (c == u'"') {
                i = stringEnd(text, i);
                continue;
            }
            if (c == u'{' || c == u'[')
                ++depth;
            else if ((c == u'}' || c == u']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return text.size();
    }
    qsizetype i = from;
    while (i < text.size() && !isSpace(text[i]) && text[i] != u',' && text[i] != u'}' && text[i] != u']')
        ++i;
    return i;
}

// A key as JSON text decodes it ("\u0070ass" is "pass"); the raw text when it does not read.
QString decodedKey(QStringView quoted) {
    if (!quoted.endsWith(u'"') || quoted.size() < 2)
        return quoted.mid(1).toString();
    const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(quoted).toUtf8());
    return doc.isArray() ? doc.array().at(0).toString() : quoted.mid(1, quoted.size() - 2).toString();
}

bool isBidiOrSeparator(char16_t u) {
    return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x200e || u == 0x200f || u == 0x061c
           || u == 0x2028 || u == 0x2029;
}

} // namespace

bool isSecretKey(QStringView key) {
    if (key.isEmpty())
        return false;
    static const QStringView exact[] = {u"password", u"newPassword", u"oldPassword", u"pkCode", u"pin"};
    QString firstLower = key.toString();
    firstLower[0] = firstLower[0].toLower();
    for (QStringView k : exact)
        if (k == firstLower)
            return true;
    for (QStringView part : {QStringView(u"pass"), QStringView(u"pwd"), QStringView(u"token")})
        if (key.contains(part, Qt::CaseInsensitive))
            return true;
    return false;
}

QString escapedForLog(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == u'\\')
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (isBidiOrSeparator(u))
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString maskSecrets(const QString& jsonText) {
    // One pass over the text: a string followed by ':' is a key; the value after a secret
    // key is replaced whole, whatever it is.
    QString out;
    out.reserve(jsonText.size());
    for (qsizetype i = 0; i < jsonText.size();) {
        if (jsonText[i] != u'"') {
            out += jsonText[i++];
            continue;
        }
        const qsizetype end = stringEnd(jsonText, i);
        const QStringView quoted = QStringView(jsonText).mid(i, end - i);
        out += quoted;
        i = end;
        qsizetype colon = i;
        while (colon < jsonText.size() && isSpace(jsonText[colon]))
            ++colon;
        if (colon >= jsonText.size() || jsonText[colon] != u':' || !isSecretKey(decodedKey(quoted)))
            continue;
        qsizetype value = colon + 1;
        while (value < jsonText.size() && isSpace(jsonText[value]))
            ++value;
        out += QStringView(jsonText).mid(i, value - i);
        out += u'"';
        out += kMask;
        out += u'"';
        i = valueEnd(jsonText, value);
    }
    return escapedForLog(out);
}

QVariant maskSecrets(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap m = value.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            it.value() = isSecretKey(it.key()) ? QVariant(kMask) : maskSecrets(it.value());
        return m;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList l = value.toList();
        for (QVariant& v : l)
            v = maskSecrets(v);
        return l;
    }
    return value;
}

} // namespace kvr
