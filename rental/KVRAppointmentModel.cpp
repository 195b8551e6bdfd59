/*
 * Keeps one reservation and the countdown to its end. Filling a record turns two server times into
 * a deadline on the local Clock, and later counts subtract the caller's now from that deadline.
 * Opening the lock swaps the deadline for a short window and stores the window's end by id, so a
 * record read afresh can resume it. The id and type therefore have to be filled in before the
 * countdown starts.
 */
#include "rental/KVRAppointmentModel.h"

#include "app/core/DataService.h"
#include "platform/Clock.h"
#include "platform/ServerTime.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <climits>

namespace kvr {

KVRAppointmentModel::KVRAppointmentModel(const QVariantMap& dic) {
    dicToObject(dic);
    if (dic.contains(QStringLiteral("id")))
        m_I_D = dic.value(QStringLiteral("id"));
    startCountdown();
}

void KVRAppointmentModel::startCountdown() {
    const QString id = I_D();
    // Piles have no lock window.
    m_lockOpened = !isPile() && !id.isEmpty() && DataService::buttonEnabledWithKeyString(lockKey(id));
    // Both ends are server times, so an offset of the device clock cancels out: a current time of
    // 10:00:00 and an end of 10:25:00 give 1500 s, added to the local now. Text that does not
    // parse leaves the deadline as it was.
    const auto now = ServerTime::parse(currentTime());
    const auto end = ServerTime::parse(m_lockOpened ? UserDefaults::value(windowKey(id)).toString() : endTime());
    if (!now || !end)
        return;
    const qint64 left = now->secsTo(*end);
    m_deadline = Clock::now().toMSecsSinceEpoch() + left * 1000;
    // An end already past puts the deadline in the past but shows 0, so the next count reports
    // Over.
    m_remaining = int(std::clamp<qint64>(left, 0, INT_MAX));
}

KVRAppointmentModel::Count KVRAppointmentModel::count(qint64 nowMs) {
    if (!m_deadline)
        return Count::Unknown;
    // Integer division truncates toward zero and would turn -1 ms into 0, hence the separate
    // negative branch: 1500 ms gives 1, 999 ms gives 0 and still runs, -1 ms gives -1 and is Over.
    const qint64 ms = *m_deadline - nowMs;
    // Whole seconds, rounded down also below zero.
    const qint64 left = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    if (left < 0) {
        m_remaining = 0;
        return Count::Over;
    }
    m_remaining = int(std::min<qint64>(left, INT_MAX));
    return Count::Running;
}

void KVRAppointmentModel::openLock(int slack) {
    constexpr int kWindow = 180, kUsualHold = 1800;
    const QString id = I_D();
    if (!id.isEmpty()) {
        DataService::persistentButtonEnabled(true, lockKey(id));
        // 180 s plus the slack after the server's now: for the usual 30-minute
        // hold that is the start plus 1980 s (+ slack) less the seconds left;
        // from the hold's end it holds for holds of any length.
        const auto end = ServerTime::parse(endTime());
        const auto start = ServerTime::parse(startTime());
        // m_remaining must still hold the old count here; it is overwritten below. With an end of
        // 10:30:00, 1500 s left and a slack of 5, after is -1315 and the window ends at 10:08:05,
        // 185 s past a server now of 10:05:00.
        const int after = kWindow + slack - m_remaining;
        if (end)
            UserDefaults::setValue(windowKey(id), ServerTime::format(end->addSecs(after)));
        else if (start)
            UserDefaults::setValue(windowKey(id), ServerTime::format(start->addSecs(kUsualHold + after)));
    }
    m_lockOpened = true;
    m_deadline = Clock::now().toMSecsSinceEpoch() + kWindow * 1000;
    m_remaining = kWindow;
}

QString KVRAppointmentModel::remainingText() const {
    if (!hasDeadline())
        return QStringLiteral("剩余时间：--");
    if (m_remaining <= 0)
        return QStringLiteral("剩余时间：已超时");
    return QStringLiteral("剩余时间：%1 分钟 %2 秒").arg(m_remaining / 60).arg(m_remaining % 60);
}

bool KVRAppointmentModel::isPile() const {
    return DataService::integerValue(m_type) != 0;
}

QVariant* KVRAppointmentModel::slotFor(const QString& key) {
    // `id`, spelt exactly so, is I_D (a list answer fills records through here only).
    if (key == QLatin1String("id"))
        return &m_I_D;
    static const RecordFields<KVRAppointmentModel> table{
        {"num", &KVRAppointmentModel::m_num},
        {"startTime", &KVRAppointmentModel::m_startTime},
        {"endTime", &KVRAppointmentModel::m_endTime},
        {"type", &KVRAppointmentModel::m_type},
        {"stationId", &KVRAppointmentModel::m_stationId},
        {"pileId", &KVRAppointmentModel::m_pileId},
        {"vin", &KVRAppointmentModel::m_vin},
        {"numberPlate", &KVRAppointmentModel::m_numberPlate},
        {"capacity", &KVRAppointmentModel::m_capacity},
        {"electricity", &KVRAppointmentModel::m_electricity},
        {"currentTime", &KVRAppointmentModel::m_currentTime},
        {"mileage", &KVRAppointmentModel::m_mileage},
        {"lat", &KVRAppointmentModel::m_lat},
        {"lng", &KVRAppointmentModel::m_lng},
        {"pileInSerialNum", &KVRAppointmentModel::m_pileInSerialNum},
        {"address", &KVRAppointmentModel::m_address},
        {"stationName", &KVRAppointmentModel::m_stationName},
    };
    return table.find(this, key);
}

} // namespace kvr
