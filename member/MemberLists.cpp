/*
 * Loads the member's messages, reservations and rentals, and refills the shared list objects in
 * place so that their holders see the new records. load() queues the caller's completion and sends
 * a request under the list's own key; the answer that counts refills the list, then answered()
 * emits the signal and runs the queue. A change of the session goes through clear(), which voids
 * the loads under way and empties the lists.
 */
#include "member/MemberLists.h"

#include "app/core/AppDelegate.h"
#include "app/core/Session.h"
#include "member/MemberCommands.h"
#include "rental/RentalCommands.h"

namespace kvr {

MemberLists* MemberLists::shared() {
    AppDelegate* app = AppDelegate::shared();
    // The instance is a direct child of the AppDelegate: that is how later calls find it, and its
    // parent destroys it.
    auto* lists = app->findChild<MemberLists*>(QString(), Qt::FindDirectChildrenOnly);
    return lists ? lists : new MemberLists(app);
}

MemberLists::MemberLists(QObject* parent)
    : QObject(parent), m_messages(std::make_shared<SharedList<KVRMessageModel>>()),
      m_cars(std::make_shared<SharedList<KVRAppointmentModel>>()),
      m_piles(std::make_shared<SharedList<KVRAppointmentModel>>()),
      m_rentals(std::make_shared<SharedList<KVRMyCarModel>>()) {
    // Another member's lists must never show, not even until the first load answers.
    connect(Session::shared(), &Session::stateChanged, this, &MemberLists::clear);
}

QString MemberLists::keyOf(List list) {
    switch (list) {
    case List::Messages:
        return QStringLiteral("messages");
    case List::Reservations:
        return QStringLiteral("reservations");
    case List::Rentals:
        break;
    }
    return QStringLiteral("rentals");
}

void MemberLists::load(List list, Completion done) {
    // Queued before the request is sent, so the answer finds it however soon it comes. Completions
    // of a superseded load stay in this queue and run with the newer answer.
    if (done)
        m_waiting[size_t(list)].push_back(std::move(done));
    // One key for each list: a load replaces an earlier one of the same list, but leaves the other
    // lists' loads alone.
    const auto asker = keyed(this, keyOf(list));
    switch (list) {
    case List::Messages:
        DataService::requestList<KVRMessageModel>(
            MemberCommands::messages(), asker,
            [](MemberLists* self, bool ok, const Answer& head, std::vector<KVRMessageModel> records) {
                if (ok)
                    self->m_messages->refill(sharedRecords(std::move(records)));
                self->answered(List::Messages, ok, head);
            });
        return;
    case List::Reservations:
        DataService::requestList<KVRAppointmentModel>(
            RentalCommands::reservations(), asker,
            [](MemberLists* self, bool ok, const Answer& head, std::vector<KVRAppointmentModel> records) {
                if (ok) {
                    QList<KVRAppointmentModelPtr> cars, piles;
                    // Each record goes to one of the two lists, which both keep the order of the
                    // answer.
                    for (KVRAppointmentModel& r : records) {
                        auto record = std::make_shared<KVRAppointmentModel>(std::move(r));
                        (record->isPile() ? piles : cars).append(std::move(record));
                    }
                    self->m_cars->refill(std::move(cars));
                    self->m_piles->refill(std::move(piles));
                }
                self->answered(List::Reservations, ok, head);
            });
        return;
    case List::Rentals:
        DataService::requestList<KVRMyCarModel>(
            RentalCommands::rentals(), asker,
            [](MemberLists* self, bool ok, const Answer& head, std::vector<KVRMyCarModel> records) {
                if (ok)
                    self->m_rentals->refill(sharedRecords(std::move(records)));
                self->answered(List::Rentals, ok, head);
            });
        return;
    }
}

void MemberLists::answered(List list, bool ok, const Answer& head) {
    // A waiter may load again: it waits for that answer in a fresh queue.
    std::vector<Completion> waiting = std::move(m_waiting[size_t(list)]);
    m_waiting[size_t(list)].clear();
    // The signal comes before the completions; by now a successful answer has refilled the list.
    Q_EMIT loaded(list, ok);
    for (const Completion& done : waiting)
        done(ok, head);
}

void MemberLists::clear() {
    for (List list : {List::Messages, List::Reservations, List::Rentals}) {
        // Begins a newer request under the key without sending one, so an answer still on its way
        // for the old session is stale and cannot fill the list again.
        RequestKeys::begin(this, keyOf(list));
        // These completions are dropped without being called.
        m_waiting[size_t(list)].clear();
    }
    m_messages->refill({});
    m_cars->refill({});
    m_piles->refill({});
    m_rentals->refill({});
}

} // namespace kvr
