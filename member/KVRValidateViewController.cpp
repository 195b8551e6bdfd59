#include "member/KVRValidateViewController.h"

#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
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
    const Params params{{QStringLiteral("cmd"), QStringLiteral("90002")}, {QStringLiteral("vin"), pileStrValue()}};
    const quint64 request = ++m_latest;
    QPointer<KVRValidateViewController> self = this;
    DataService::requestData(DataService::urlFor(DataService::ServicePath), params,
                             [self, request, push](bool ok, const Answer& answer) {
                                 if (!ok) {
                                     DataService::alertMessage(answer.value(QStringLiteral("msg")));
                                     return;
                                 }
                                 if (!self || request != self->m_latest || !answer.contains(QStringLiteral("data")))
                                     return;
                                 if (push) {
                                     NavigationController* nav = self->navigationController();
                                     if (!nav || nav->topViewController() != self.data())
                                         return;
                                     auto* list = new KVRValidateListViewController;
                                     list->setVinStr(self->pileStrValue());
                                     list->setTitleLabStr(self->pileStrValue());
                                     self->m_listCtrl = list;
                                     nav->pushViewController(list, true);
                                 }
                                 if (self->m_listCtrl)
                                     self->m_listCtrl->setDataList(recordsOfList<KVRValidateModel>(answer));
                             });
}

} // namespace kvr
