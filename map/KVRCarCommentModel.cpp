#include "map/KVRCarCommentModel.h"

namespace kvr {

const RecordFields<KVRCarCommentModel>& KVRCarCommentModel::fields() {
    static const RecordFields<KVRCarCommentModel> table{
        {"createDT", &KVRCarCommentModel::m_createDT},       {"nickName", &KVRCarCommentModel::m_nickName},
        {"reViewValue", &KVRCarCommentModel::m_reViewValue}, {"reViewTxt", &KVRCarCommentModel::m_reViewTxt},
        {"memberId", &KVRCarCommentModel::m_memberId},       {"memberSysId", &KVRCarCommentModel::m_memberSysId},
        {"numberPlate", &KVRCarCommentModel::m_numberPlate}, {"vin", &KVRCarCommentModel::m_vin},
    };
    return table;
}

QVariant* KVRCarCommentModel::slotFor(const QString& key) {
    return fields().find(this, key);
}

} // namespace kvr
