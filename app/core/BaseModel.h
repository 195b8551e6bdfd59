#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "app/core/Numbers.h"

namespace kvr {

// Base of every record built from an answer. Filling copies each key of the
// answer into the property of the same name, unconverted; the first letter's
// case does not matter (both spellings give the same setter name). Keys
// without a property are ignored; a property without a key stays unset (an
// invalid QVariant), which is not the same as the empty text.
class BaseModel {
public:
    virtual ~BaseModel() = default;

    void dicToObject(const QVariantMap& dic);
    // The setter name a key forms: "set" + first letter upper-cased + rest + ":".
    static QString setingToSel(const QString& name);
    static QVariantMap keyToAtt(const QVariantMap& dic);

protected:
    friend class AnswerReader; // fills records straight from a parsed answer
    // Where a key lands, or nullptr when the record has no such property.
    virtual QVariant* slotFor(const QString& key) = 0;
    // Runs once a list answer has filled the record, as its constructor's
    // work after dicToObject would.
    virtual void didFill() {}
};

// Table of a record type's properties, looked up by key. Both first-letter
// spellings of each name are entered, matching the setter-name rule.
template <class Record>
class RecordFields {
public:
    using Member = QVariant Record::*;
    RecordFields(std::initializer_list<std::pair<const char*, Member>> fields) {
        m_byKey.reserve(int(fields.size()) * 2);
        for (const auto& [name, member] : fields) {
            const QString n = QString::fromLatin1(name);
            m_byKey.insert(n, member);
            QString flipped = n;
            flipped[0] = n[0].isUpper() ? n[0].toLower() : n[0].toUpper();
            m_byKey.insert(flipped, member);
        }
    }
    QVariant* find(Record* r, const QString& key) const {
        auto it = m_byKey.constFind(key);
        return it == m_byKey.constEnd() ? nullptr : &(r->*(*it));
    }

private:
    QHash<QString, Member> m_byKey;
};

// The records of a list answer's data.list, in the server's order, each built
// by Record(element). Elements that are not objects are skipped; a data.list
// that is missing or not a list holds none.
QVariantList answerList(const QVariantMap& answer);
template <class Record>
QList<std::shared_ptr<Record>> recordsOfList(const QVariantMap& answer) {
    QList<std::shared_ptr<Record>> records;
    for (const QVariant& element : answerList(answer))
        if (element.typeId() == QMetaType::QVariantMap)
            records.append(std::make_shared<Record>(element.toMap()));
    return records;
}

// Records read straight from a list answer (requestList), held the way
// screens and shared lists hold them, in the server's order.
template <class Record>
QList<std::shared_ptr<Record>> sharedRecords(std::vector<Record> records) {
    QList<std::shared_ptr<Record>> out;
    out.reserve(qsizetype(records.size()));
    for (Record& r : records)
        out.append(std::make_shared<Record>(std::move(r)));
    return out;
}

// Declares a record property: the stored value, its text and a setter.
#define KVR_PROPERTY(name, Name)                                                                                       \
public:                                                                                                                \
    QString name() const {                                                                                             \
        return m_##name.toString();                                                                                    \
    }                                                                                                                  \
    const QVariant& name##Value() const {                                                                              \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void set##Name(const QVariant& v) {                                                                                \
        m_##name = v;                                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    QVariant m_##name;

// A property the screens show as a number: its text reads as missing (the
// empty text) when the server sent a number that is not finite; its value
// stays as sent.
#define KVR_NUMBER_PROPERTY(name, Name)                                                                                \
public:                                                                                                                \
    QString name() const {                                                                                             \
        return shownNumber(m_##name);                                                                                  \
    }                                                                                                                  \
    const QVariant& name##Value() const {                                                                              \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void set##Name(const QVariant& v) {                                                                                \
        m_##name = v;                                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    QVariant m_##name;

} // namespace kvr
