/*
 * Ties the keys of one inspection record to its fields, and answers what the checklist asks about
 * items: their titles, and which record of a list counts for them. Items are numbered from 1 while
 * the title tables start at 0, so each lookup checks the range and gives an empty string outside
 * it.
 */
#include "member/KVRValidateModel.h"

#include "app/core/DataService.h"

namespace kvr {

int KVRValidateModel::itemNumber() const {
    return DataService::integerValue(m_itemId);
}

QVariant* KVRValidateModel::slotFor(const QString& key) {
    static const RecordFields<KVRValidateModel> table{
        {"itemId", &KVRValidateModel::m_itemId},
        {"itemStatus", &KVRValidateModel::m_itemStatus},
        {"itemMark", &KVRValidateModel::m_itemMark},
        {"itemSubmitMemberName", &KVRValidateModel::m_itemSubmitMemberName},
        {"itemSubmitTime", &KVRValidateModel::m_itemSubmitTime},
    };
    return table.find(this, key);
}

namespace Inspection {

QString rowTitle(int item) {
    static const char* titles[kItemCount] = {"车机系统升级项", "车机APP项",    "车机3G网络项", "终端升级项",
                                             "终端GPS定位项",  "黑名单同步项", "出厂确认项"};
    return item >= 1 && item <= kItemCount ? QString::fromUtf8(titles[item - 1]) : QString();
}

QString pageTitle(int item) {
    // Each page is named after its own row's item.
    static const char* titles[kItemCount] = {"车机系统升级项详情", "车机APP升级项详情", "车机3G网络项详情",
                                             "终端升级项详情",     "终端GPS定位项详情", "黑名单同步详情",
                                             "出厂项详情"};
    return item >= 1 && item <= kItemCount ? QString::fromUtf8(titles[item - 1]) : QString();
}

KVRValidateModelPtr itemOf(const QList<KVRValidateModelPtr>& list, int item) {
    // Walks from the end: with records for items 3, 5 and 3, the second record of item 3 is
    // returned. Null entries are passed over.
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (*it && (*it)->itemNumber() == item)
            return *it;
    return nullptr;
}

} // namespace Inspection

} // namespace kvr
