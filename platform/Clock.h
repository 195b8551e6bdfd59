#pragma once
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

namespace kvr {

class Timer;

// The one source of "now" and of timers in the client. In production it is the
// system clock and Qt's timers; tests switch it to manual time and advance it,
// so that 30-second heartbeats and one-second countdowns run without sleeping.
class Clock {
public:
    static QDateTime now();

    // Runs fn after ms on the main thread unless context is destroyed first.
    static void singleShot(int ms, QObject* context, std::function<void()> fn);

    // Manual time, for tests. Must be chosen before timers are started.
    static void setManual(const QDateTime& start);
    static bool isManual();
    // Moves manual time forward, firing every timer that falls due on the way,
    // in time order (a repeating timer fires once per period passed).
    static void advance(qint64 ms);

private:
    friend class Timer;
    static void add(Timer* t);
    static void remove(Timer* t);
};

// A timer that follows the Clock: a QTimer in production, manual time in tests.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void start(int intervalMs, bool repeating = true);
    void stop();
    bool isActive() const;
    int interval() const { return m_interval; }

Q_SIGNALS:
    void timeout();

private:
    friend class Clock;
    void fire();
    QTimer* m_qtimer = nullptr;
    int m_interval = 0;
    bool m_repeating = true;
    bool m_active = false;
    qint64 m_due = 0;
    quint64 m_order = 0;
};

} // namespace kvr
