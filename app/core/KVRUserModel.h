/*
 * Declares a record whose fields are filled from a map by key. The map constructor hands the map
 * to dicToObject(), and slotFor() supplies the field for a key.
 */
#pragma once
#include "app/core/BaseModel.h"

namespace kvr {

// The member's profile (command 10005, data.member).
class KVRUserModel : public BaseModel {
public:
    KVRUserModel() = default;
    // Filling runs in this constructor's body and not in a base constructor, where a virtual call
    // would not yet reach this class's slotFor().
    explicit KVRUserModel(const QVariantMap& dic) { dicToObject(dic); }
    // Made with new and kept nowhere here, so the caller owns it.
    static KVRUserModel* initWithContentsOfDic(const QVariantMap& dic) { return new KVRUserModel(dic); }

protected:
    QVariant* slotFor(const QString& key) override;

    // The first name on each line is also the key and, with m_ before it, the field in slotFor()'s
    // table; renaming one means renaming it there.
    KVR_PROPERTY(handleState, HandleState)
    KVR_PROPERTY(address, Address)
    KVR_PROPERTY(areaCode, AreaCode)
    KVR_PROPERTY(areaLat, AreaLat)
    KVR_PROPERTY(areaLng, AreaLng)
    KVR_PROPERTY(areaName, AreaName)
    KVR_PROPERTY(birthday, Birthday)
    KVR_PROPERTY(city, City)
    KVR_PROPERTY(county, County)
    KVR_PROPERTY(email, Email)
    KVR_PROPERTY(hobby, Hobby)
    KVR_PROPERTY(idNumber, IdNumber)
    KVR_PROPERTY(idType, IdType)
    KVR_PROPERTY(imgDriver, ImgDriver)
    KVR_PROPERTY(imgIdNumber, ImgIdNumber)
    KVR_PROPERTY(integral, Integral)
    KVR_PROPERTY(memberCardNum, MemberCardNum)
    KVR_PROPERTY(memberCardId, MemberCardId)
    KVR_PROPERTY(memberId, MemberId)
    KVR_PROPERTY(memberLevel, MemberLevel)
    KVR_PROPERTY(memberSysId, MemberSysId)
    KVR_PROPERTY(mobile, Mobile)
    KVR_PROPERTY(nickName, NickName)
    KVR_PROPERTY(occupation, Occupation)
    KVR_PROPERTY(province, Province)
    KVR_PROPERTY(qq, Qq)
    KVR_PROPERTY(sex, Sex)
    KVR_PROPERTY(vName, VName)
    KVR_PROPERTY(userName, UserName)
    KVR_PROPERTY(tel, Tel)
    KVR_PROPERTY(auditState, AuditState)
    KVR_PROPERTY(cardType, CardType)
};

} // namespace kvr
