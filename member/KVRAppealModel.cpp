/*
 * Maps six record keys to the members that hold their values, and reads the handled state as a
 * number, so that 1 and 2 both count as handled while 0 does not.
 */
#include "member/KVRAppealModel.h"

#include "app/core/DataService.h"

namespace kvr {

bool KVRAppealModel::isHandled() const {
    return DataService::integerValue(m_isHandle) >= 1;
}

QVariant* KVRAppealModel::slotFor(const QString& key) {
    static const RecordFields<KVRAppealModel> table{
        {"sourceNum", &KVRAppealModel::m_sourceNum}, {"createDT", &KVRAppealModel::m_createDT},
        {"reViewTxt", &KVRAppealModel::m_reViewTxt}, {"isHandle", &KVRAppealModel::m_isHandle},
        {"handleDT", &KVRAppealModel::m_handleDT},   {"handleReply", &KVRAppealModel::m_handleReply},
    };
    return table.find(this, key);
}

} // namespace kvr
