#include "rental/RentalComment.h"

#include "app/core/KVRBaseViewController.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QPointer>

namespace kvr {

void sendRentalComment(KVRMyBaseViewController* form, Button* submit, const Params& keys, const QString& accepted,
                       RefusalText refused) {
    Params params = keys;
    params.insert(QStringLiteral("cmd"), QStringLiteral("70004"));
    submit->setEnabled(false);
    QPointer<KVRMyBaseViewController> self = form;
    QPointer<Button> button = submit;
    DataService::requestData(DataService::urlFor(DataService::ServicePath), params,
                             [self, button, accepted, refused](bool ok, const Answer& answer) {
                                 if (!ok) {
                                     DataService::alertMessage(refused(answer));
                                     if (button)
                                         button->setEnabled(true);
                                     return;
                                 }
                                 DataService::alertMessage(accepted);
                                 if (!self)
                                     return;
                                 NavigationController* nav = self->navigationController();
                                 if (nav && nav->topViewController() == self.data())
                                     nav->popViewController(true);
                             });
}

} // namespace kvr
