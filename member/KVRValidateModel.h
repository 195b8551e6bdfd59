#pragma once
#include "app/core/BaseModel.h"

#include <QList>
#include <memory>

namespace kvr {

// One checklist item of a car's inspection (an element of command 90002's data.list).
class KVRValidateModel : public BaseModel {
public:
    KVRValidateModel() = default;
    explicit KVRValidateModel(const QVariantMap& dic) { dicToObject(dic); }

    // The checklist item, 1 to 7; 0 when `itemId` reads as no number.
    int itemNumber() const;

protected:
    QVariant* slotFor(const QString& key) override;

    KVR_PROPERTY(itemId, ItemId)
    KVR_PROPERTY(itemStatus, ItemStatus)
    KVR_PROPERTY(itemMark, ItemMark)
    KVR_PROPERTY(itemSubmitMemberName, ItemSubmitMemberName)
    KVR_PROPERTY(itemSubmitTime, ItemSubmitTime)
};

using KVRValidateModelPtr = std::shared_ptr<KVRValidateModel>;

namespace Inspection {

constexpr int kItemCount = 7;
// The checklist's row title of item 1 to 7.
QString rowTitle(int item);
// The item page's title of item 1 to 7.
QString pageTitle(int item);
// The last record of the list for item 1 to 7 (a later answer element wins), or none.
KVRValidateModelPtr itemOf(const QList<KVRValidateModelPtr>& list, int item);

} // namespace Inspection

} // namespace kvr
