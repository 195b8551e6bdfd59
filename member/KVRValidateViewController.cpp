/*
 * Turns a scanned VIN into a checklist page and keeps that page current. A code of the right
 * length starts a load that pushes the page once its answer arrives; a later reload signal runs
 * the same load without the push and refills the page. Both kinds share one request key, and the
 * page is held only by a weak pointer, since the navigation stack may drop it.
 */
#include "member/KVRValidateViewController.h"

#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "member/MemberCommands.h"
#include "member/KVRValidateListViewController.h"
#include "member/KVRValidateModel.h"
#include "platform/NavigationController.h"

namespace kvr {

namespace {
constexpr int kVinLength = 17;
} // namespace

KVRValidateViewController::KVRValidateViewController(QWidget* parent)
    : KVRScanBaseViewController(QStringLiteral("扫码验车"), parent) {
    setObjectName(QStringLiteral("KVRValidateViewController"));
    connect(AppDelegate::shared(), &AppDelegate::reloadValidateData, this,
            &KVRValidateViewController::reloadValidateAction);
}

KVRValidateListViewController* KVRValidateViewController::listCtrl() const {
    return m_listCtrl;
}

void KVRValidateViewController::codeRead(const QString& text) {
    if (text.size() == kVinLength) {
        // The load takes the VIN from pileStrValue() and not from `text`, so a later refresh can
        // ask for the same car.
        _loadValidate(true);
        return;
    }
    pop();
    DataService::alertMessage(QStringLiteral("扫码失败"));
}

void KVRValidateViewController::reloadValidateAction() {
    // Nothing to refresh once the checklist has left its stack.
    if (m_listCtrl && m_listCtrl->navigationController())
        _loadValidate(false);
}

void KVRValidateViewController::_loadValidate(bool push) {
    // Only the latest answer counts: a slow one never undoes a later refresh.
    DataService::requestList<KVRValidateModel>(
        MemberCommands::inspectionItems(pileStrValue()), keyed(this, QStringLiteral("items")),
        [push](KVRValidateViewController* self, bool ok, const Answer& head, std::vector<KVRValidateModel> records) {
            // An answer without data leaves the rows as they were.
            if (!ok || !head.contains(QStringLiteral("data")))
                return;
            if (push) {
                NavigationController* nav = self->navigationController();
                // The scanner may have been left or covered while the request ran; a push now
                // would land on the wrong page.
                if (!nav || nav->topViewController() != self)
                    return;
                auto* list = new KVRValidateListViewController;
                list->setVinStr(self->pileStrValue());
                list->setTitleLabStr(self->pileStrValue());
                self->m_listCtrl = list;
                nav->pushViewController(list, true);
            }
            // Null when the checklist was destroyed before a refresh was answered.
            if (self->m_listCtrl)
                self->m_listCtrl->setDataList(sharedRecords(std::move(records)));
        },
        [](bool ok, const Answer& answer) {
            if (!ok)
                DataService::alertMessage(answer.value(QStringLiteral("msg")));
        });
}

} // namespace kvr
