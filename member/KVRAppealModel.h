#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One appeal of the member (an element of command 60006's data.list).
class KVRAppealModel : public BaseModel {
public:
    KVRAppealModel() = default;
    explicit KVRAppealModel(const QVariantMap& dic) { dicToObject(dic); }

    // The one reading of isHandle, for the row and the detail alike: handled
    // when its integer reading is at least 1.
    bool isHandled() const;

protected:
    QVariant* slotFor(const QString& key) override;

    KVR_PROPERTY(sourceNum, SourceNum)
    KVR_PROPERTY(createDT, CreateDT)
    KVR_PROPERTY(reViewTxt, ReViewTxt)
    KVR_PROPERTY(isHandle, IsHandle)
    KVR_PROPERTY(handleDT, HandleDT)
    KVR_PROPERTY(handleReply, HandleReply)
};

using KVRAppealModelPtr = std::shared_ptr<KVRAppealModel>;

} // namespace kvr
