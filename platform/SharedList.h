#pragma once
#include <QList>
#include <QObject>
#include <memory>

namespace kvr {

// The signal half of SharedList (a class template cannot declare signals).
class SharedListSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // The list was emptied and refilled; every view bound to it reloads.
    void refilled();
};

// A list of records that several screens hold at once: the screen that loads
// it refills the same object, and the screens it handed the list to see the
// new records. Records are held by shared_ptr, so one a screen still holds
// (a chosen row, a record in an answer's completion) stays valid after a
// refill dropped it; screens act on records by identity, never by a row
// number kept from before.
template <class Record>
class SharedList : public SharedListSignals {
public:
    using Ptr = std::shared_ptr<Record>;

    int size() const { return int(m_records.size()); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const Ptr& at(int i) const { return m_records.at(i); }
    // nullptr when there is no such row.
    Ptr value(int i) const { return i >= 0 && i < size() ? m_records.at(i) : Ptr(); }
    const QList<Ptr>& records() const { return m_records; }
    // The row of this very record, or -1 when the list no longer holds it.
    int indexOf(const Record* r) const {
        for (int i = 0; i < size(); ++i)
            if (m_records.at(i).get() == r)
                return i;
        return -1;
    }
    bool contains(const Record* r) const { return indexOf(r) >= 0; }

    void refill(QList<Ptr> records) {
        m_records = std::move(records);
        Q_EMIT refilled();
    }

private:
    QList<Ptr> m_records;
};

template <class Record>
using SharedListPtr = std::shared_ptr<SharedList<Record>>;

} // namespace kvr
