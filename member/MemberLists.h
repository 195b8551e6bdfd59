#pragma once
#include "app/core/DataService.h"
#include "member/KVRMessageModel.h"
#include "platform/SharedList.h"
#include "rental/KVRAppointmentModel.h"
#include "rental/KVRMyCarModel.h"

#include <QObject>
#include <array>
#include <vector>

namespace kvr {

// The member's lists that several screens show at once: the messages, the
// reservations (one answer, split here into cars and piles) and the rented
// cars. Screens hold these very list objects, so a load shows in every screen
// bound to them. One per application; a change of the session empties the
// lists and drops the loads still on their way.
class MemberLists : public QObject {
    Q_OBJECT
public:
    enum class List { Messages, Reservations, Rentals };
    Q_ENUM(List)

    static MemberLists* shared();
    explicit MemberLists(QObject* parent = nullptr);

    const SharedListPtr<KVRMessageModel>& messages() const { return m_messages; }
    const SharedListPtr<KVRAppointmentModel>& cars() const { return m_cars; }
    const SharedListPtr<KVRAppointmentModel>& piles() const { return m_piles; }
    const SharedListPtr<KVRMyCarModel>& rentals() const { return m_rentals; }

    // Loads a list again: 70001, 60001 or 60004. A newer load of a list
    // supersedes one still on its way; `done` then runs for the newer answer,
    // once, after a success has refilled the list (a failure leaves it as it was).
    void load(List list, Completion done = {});
    template <class Owner>
    void load(List list, Asker<Owner> asker, std::type_identity_t<OwnedCompletion<Owner>> done,
              Completion always = {}) {
        load(list, Completion(ownedPart<Owner>(std::move(asker), std::move(done), std::move(always))));
    }

Q_SIGNALS:
    // The answer that counts for a load of `list` arrived; ok: the list was refilled.
    void loaded(kvr::MemberLists::List list, bool ok);

private:
    static QString keyOf(List list);
    void answered(List list, bool ok, const Answer& head);
    void clear();

    SharedListPtr<KVRMessageModel> m_messages;
    SharedListPtr<KVRAppointmentModel> m_cars;
    SharedListPtr<KVRAppointmentModel> m_piles;
    SharedListPtr<KVRMyCarModel> m_rentals;
    // Who waits for each list's next answer that counts.
    std::array<std::vector<Completion>, 3> m_waiting;
};

} // namespace kvr
