#pragma once
#include "app/core/BaseModel.h"
#include <memory>

namespace kvr {

// One member's comment on a car (an element of command 70003's data.list).
class KVRCarCommentModel : public BaseModel {
public:
    KVRCarCommentModel() = default;
    explicit KVRCarCommentModel(const QVariantMap& dic) { dicToObject(dic); }

protected:
    QVariant* slotFor(const QString& key) override;
    static const RecordFields<KVRCarCommentModel>& fields();

    KVR_PROPERTY(createDT, CreateDT)
    KVR_PROPERTY(nickName, NickName)
    KVR_NUMBER_PROPERTY(reViewValue, ReViewValue)
    KVR_PROPERTY(reViewTxt, ReViewTxt)
    KVR_PROPERTY(memberId, MemberId)
    KVR_PROPERTY(memberSysId, MemberSysId)
    KVR_PROPERTY(numberPlate, NumberPlate)
    KVR_PROPERTY(vin, Vin)
};

using KVRCarCommentModelPtr = std::shared_ptr<KVRCarCommentModel>;

} // namespace kvr
