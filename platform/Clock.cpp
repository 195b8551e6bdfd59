/*
 * Supplies the current time and timers from either the system or a hand-driven clock. Both modes
 * share one static state: in manual mode a started timer registers there with a due time, and
 * advance fires the due ones; otherwise each timer wraps a QTimer. Either way a tick ends in
 * Timer::fire, which emits timeout.
 */
#include "platform/Clock.h"

#include <QList>

namespace kvr {
namespace {

struct ManualClock {
    bool manual = false;
    QDateTime start;
    qint64 elapsed = 0;
    quint64 order = 0;
    QList<Timer*> timers;
};

ManualClock& manual() {
    static ManualClock m;
    return m;
}

} // namespace

QDateTime Clock::now() {
    const ManualClock& m = manual();
    if (m.manual)
        return m.start.addMSecs(m.elapsed);
    return QDateTime::currentDateTime();
}

// The timer is a child of context, so destroying context cancels the call.
void Clock::singleShot(int ms, QObject* context, std::function<void()> fn) {
    auto* t = new Timer(context);
    QObject::connect(t, &Timer::timeout, t, [t, fn = std::move(fn)] {
        t->deleteLater();
        fn();
    });
    t->start(ms, false);
}

void Clock::setManual(const QDateTime& start) {
    ManualClock& m = manual();
    m.manual = true;
    m.start = start;
    m.elapsed = 0;
}

bool Clock::isManual() {
    return manual().manual;
}

void Clock::advance(qint64 ms) {
    ManualClock& m = manual();
    const qint64 target = m.elapsed + ms;
    // Picks the earliest due timer, and among equals the one started first. The list is searched
    // anew after each firing because a handler may start, stop or delete timers; one started by a
    // handler counts from that moment and can still fire in this call.
    for (;;) {
        Timer* next = nullptr;
        for (Timer* t : std::as_const(m.timers)) {
            if (t->m_active && t->m_due <= target
                && (!next || t->m_due < next->m_due || (t->m_due == next->m_due && t->m_order < next->m_order)))
                next = t;
        }
        if (!next)
            break;
        m.elapsed = std::max(m.elapsed, next->m_due);
        next->fire();
    }
    m.elapsed = target;
}

void Clock::add(Timer* t) {
    ManualClock& m = manual();
    if (!m.timers.contains(t))
        m.timers.append(t);
    t->m_due = m.elapsed + t->m_interval;
    t->m_order = ++m.order;
}

void Clock::remove(Timer* t) {
    manual().timers.removeAll(t);
}

Timer::Timer(QObject* parent) : QObject(parent) {}

Timer::~Timer() {
    Clock::remove(this);
}

void Timer::start(int intervalMs, bool repeating) {
    m_interval = std::max(0, intervalMs);
    m_repeating = repeating;
    m_active = true;
    if (Clock::isManual()) {
        Clock::add(this);
        return;
    }
    // Created on the first start outside manual time and reused by later ones.
    if (!m_qtimer) {
        m_qtimer = new QTimer(this);
        m_qtimer->setTimerType(Qt::PreciseTimer);
        connect(m_qtimer, &QTimer::timeout, this, &Timer::fire);
    }
    m_qtimer->setSingleShot(!repeating);
    m_qtimer->start(m_interval);
}

void Timer::stop() {
    m_active = false;
    if (m_qtimer)
        m_qtimer->stop();
    Clock::remove(this);
}

bool Timer::isActive() const {
    return m_active;
}

void Timer::fire() {
    if (!m_active)
        return;
    if (m_repeating) {
        if (Clock::isManual())
            m_due += std::max(1, m_interval);
    } else {
        m_active = false;
        Clock::remove(this);
    }
    // Emitted last, so a handler's own start or stop has the final word.
    Q_EMIT timeout();
}

} // namespace kvr
