/*
 * Ties the text keys of a member record to the fields that hold their values. The tie is one table
 * of keys and member pointers, and slotFor() is the single place that reads it. Through this
 * override, code that knows just the base class can reach a field by its name.
 */
#include "app/core/KVRUserModel.h"

namespace kvr {

// Gives a pointer into this object, not a copy, so writing through it changes the field, and it
// must not be used after the model is gone. The key "memberId", for example, leads to this model's
// m_memberId.
QVariant* KVRUserModel::slotFor(const QString& key) {
    // Built at the first call and then shared by all models: a member pointer names a field of the
    // class, not of one object, so find() needs `this` to pick the object. A field declared in the
    // header but left out here would still compile, yet could not be found by its key, so the two
    // lists must grow together. Each key is spelled like its field without the m_ prefix, capitals
    // included, as in vName.
    static const RecordFields<KVRUserModel> table{{"handleState", &KVRUserModel::m_handleState},
                                                  {"address", &KVRUserModel::m_address},
                                                  {"areaCode", &KVRUserModel::m_areaCode},
                                                  {"areaLat", &KVRUserModel::m_areaLat},
                                                  {"areaLng", &KVRUserModel::m_areaLng},
                                                  {"areaName", &KVRUserModel::m_areaName},
                                                  {"birthday", &KVRUserModel::m_birthday},
                                                  {"city", &KVRUserModel::m_city},
                                                  {"county", &KVRUserModel::m_county},
                                                  {"email", &KVRUserModel::m_email},
                                                  {"hobby", &KVRUserModel::m_hobby},
                                                  {"idNumber", &KVRUserModel::m_idNumber},
                                                  {"idType", &KVRUserModel::m_idType},
                                                  {"imgDriver", &KVRUserModel::m_imgDriver},
                                                  {"imgIdNumber", &KVRUserModel::m_imgIdNumber},
                                                  {"integral", &KVRUserModel::m_integral},
                                                  {"memberCardNum", &KVRUserModel::m_memberCardNum},
                                                  {"memberCardId", &KVRUserModel::m_memberCardId},
                                                  {"memberId", &KVRUserModel::m_memberId},
                                                  {"memberLevel", &KVRUserModel::m_memberLevel},
                                                  {"memberSysId", &KVRUserModel::m_memberSysId},
                                                  {"mobile", &KVRUserModel::m_mobile},
                                                  {"nickName", &KVRUserModel::m_nickName},
                                                  {"occupation", &KVRUserModel::m_occupation},
                                                  {"province", &KVRUserModel::m_province},
                                                  {"qq", &KVRUserModel::m_qq},
                                                  {"sex", &KVRUserModel::m_sex},
                                                  {"vName", &KVRUserModel::m_vName},
                                                  {"userName", &KVRUserModel::m_userName},
                                                  {"tel", &KVRUserModel::m_tel},
                                                  {"auditState", &KVRUserModel::m_auditState},
                                                  {"cardType", &KVRUserModel::m_cardType}};
    return table.find(this, key);
}

} // namespace kvr
