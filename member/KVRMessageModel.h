#pragma once
#include "app/core/BaseModel.h"

#include <memory>

namespace kvr {

// One message of the member (an element of command 70001's data.list).
// A message is unread exactly when `isRead` is "1".
class KVRMessageModel : public BaseModel {
public:
    KVRMessageModel() = default;
    // The base filling, then I_D from the key `id`.
    explicit KVRMessageModel(const QVariantMap& dic);

    bool isUnread() const { return isRead() == QLatin1String("1"); }
    // The time as rows show it: "yyyy-MM-dd HH:mm", or all of a shorter text.
    QString shownTime() const { return createTime().left(16); }

    // A read mark (command 70005) is on its way: a second opening sends none.
    bool markInFlight = false;

protected:
    QVariant* slotFor(const QString& key) override;

    KVR_PROPERTY(content, Content)
    KVR_PROPERTY(isRead, IsRead)
    KVR_PROPERTY(title, Title)
    KVR_PROPERTY(type, Type)
    KVR_PROPERTY(createTime, CreateTime)
    KVR_PROPERTY(I_D, I_D)
};

using KVRMessageModelPtr = std::shared_ptr<KVRMessageModel>;

} // namespace kvr
