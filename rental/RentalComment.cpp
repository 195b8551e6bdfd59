/*
 * Sends a form's comment command with two completions: the first is tied to the form and touches
 * its button and the navigation stack, while the second captures only the texts, so it can report
 * the result without the form.
 */
#include "rental/RentalComment.h"

#include "app/core/KVRBaseViewController.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"
#include "rental/RentalCommands.h"

namespace kvr {

void sendRentalComment(KVRMyBaseViewController* form, Button* submit, const Command& command, const QString& accepted,
                       RefusalText refused) {
    submit->setEnabled(false);
    // The button is the form's own, so it lives as long as the form.
    DataService::requestData(
        command, form,
        [submit](KVRMyBaseViewController* self, bool ok, const Answer&) {
            if (!ok) {
                // Only a failure re-enables it; after success the button stays disabled, so the
                // same comment is not sent twice.
                submit->setEnabled(true);
                return;
            }
            NavigationController* nav = self->navigationController();
            if (nav && nav->topViewController() == self)
                nav->popViewController(true);
        },
        [accepted, refused](bool ok, const Answer& answer) {
            DataService::alertMessage(ok ? accepted : refused(answer));
        });
}

} // namespace kvr
