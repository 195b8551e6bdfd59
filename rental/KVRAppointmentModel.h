#pragma once
#include "app/core/BaseModel.h"

#include <memory>
#include <optional>

namespace kvr {

// One reservation of a car or a charging pile (an element of command 60001's
// data.list). `type` "0" is a car; any other integer value a pile.
//
// The record also carries its countdown: the moment on the Clock at which the
// hold (or, once the car's lock was opened, the lock window) ends. It is
// computed once, when the record is read from its answer, so that reloads of a
// table and reused rows neither reset nor freeze it; a list's one timer
// recounts every record from it, so late ticks never make it drift.
class KVRAppointmentModel : public BaseModel {
public:
    KVRAppointmentModel() = default;
    // The base filling, then I_D from the key `id`, then the deadline.
    explicit KVRAppointmentModel(const QVariantMap& dic);
    bool isPile() const;

    // User-defaults keys of a reservation: the lock-opened flag and the end of
    // its lock window (a server time text).
    static QString lockKey(const QString& id) { return QStringLiteral("lock/") + id; }
    static QString windowKey(const QString& id) { return QStringLiteral("openDoor3Time/") + id; }

    // The lock of this reservation was opened (its flag, or a lock answer
    // since this record was read).
    bool isLockOpened() const { return m_lockOpened; }
    bool hasDeadline() const { return m_deadline.has_value(); }
    // Whole seconds left at the last count, 0 once over.
    int remaining() const { return m_remaining; }
    // "剩余时间：…" as counted last.
    QString remainingText() const;
    enum class Count { Running, Over, Unknown };
    // Counts again at now (the Clock's, in ms since the epoch): Over once now
    // is a whole second past the deadline (the last count showed 0), Unknown
    // without readable times.
    Count count(qint64 nowMs);
    // A lock answer came: keeps the flag and the window's end (180 s plus
    // `slack` after the server's now, that is from the hold's end less the
    // seconds that were left), and counts the 180-second window from now. An
    // empty id stores nothing. The list's row gives the server 5 s of slack,
    // the route map's card none.
    static constexpr int kRowWindowSlack = 5;
    void openLock(int slack = kRowWindowSlack);

protected:
    QVariant* slotFor(const QString& key) override;
    void didFill() override { startCountdown(); }

private:
    void startCountdown();

    bool m_lockOpened = false;
    std::optional<qint64> m_deadline; // ms since the epoch
    int m_remaining = 0;

    KVR_PROPERTY(I_D, I_D)
    KVR_PROPERTY(num, Num)
    KVR_PROPERTY(startTime, StartTime)
    KVR_PROPERTY(endTime, EndTime)
    KVR_PROPERTY(type, Type)
    KVR_PROPERTY(stationId, StationId)
    KVR_PROPERTY(pileId, PileId)
    KVR_PROPERTY(vin, Vin)
    KVR_PROPERTY(numberPlate, NumberPlate)
    KVR_PROPERTY(capacity, Capacity)
    KVR_NUMBER_PROPERTY(electricity, Electricity)
    KVR_PROPERTY(currentTime, CurrentTime)
    KVR_NUMBER_PROPERTY(mileage, Mileage)
    KVR_PROPERTY(lat, Lat)
    KVR_PROPERTY(lng, Lng)
    KVR_NUMBER_PROPERTY(pileInSerialNum, PileInSerialNum)
    KVR_PROPERTY(address, Address)
    KVR_PROPERTY(stationName, StationName)
};

using KVRAppointmentModelPtr = std::shared_ptr<KVRAppointmentModel>;

} // namespace kvr
