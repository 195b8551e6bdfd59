// Filling records from answers: a key fills the property of the same name.
#include <gtest/gtest.h>

#include "app/core/KVRUserModel.h"

using namespace kvr;

// Builds member records from maps and reads them back through two kinds of getter: the plain one
// gives text, and the one ending in Value gives the stored QVariant, which is invalid while no key
// has filled it. Most checks on unset properties therefore go through the Value getter. The tests
// move from single odd keys to a full member object, and end with the setter name made from a key,
// where a first letter in either case gives the same result.
TEST(BaseModelTest, KeysFillPropertiesOfTheSameNameOnly) {
    const QVariantMap nested{{"a", "1"}};
    KVRUserModel user(QVariantMap{
        {"nickName", "小澜"},
        {"noSuchProperty", "ignored"},
        {"CardType", "1"},       // first letter's case forms the same setter
        {"areaname", "lower n"}, // any other difference does not match
        {"address", nested},     // stored unconverted
        {"", "empty key"},
        {"id", "7"}, // no record has a property "id"
    });
    EXPECT_EQ(user.nickName(), "小澜");
    EXPECT_EQ(user.cardType(), "1");
    EXPECT_FALSE(user.areaNameValue().isValid());
    // The map comes back as a map inside the variant, since filling does not turn values into
    // text.
    EXPECT_EQ(user.addressValue(), QVariant(nested));
    EXPECT_FALSE(user.userNameValue().isValid()) << "a missing key leaves the property unset";
    // An unset property still reads as empty text, so only userNameValue() can show that the key
    // was absent.
    EXPECT_TRUE(user.userName().isEmpty());
}

TEST(BaseModelTest, MissingKeyIsNotTheEmptyText) {
    KVRUserModel withEmpty(QVariantMap{{"cardType", ""}});
    KVRUserModel without(QVariantMap{});
    EXPECT_TRUE(withEmpty.cardTypeValue().isValid());
    EXPECT_FALSE(without.cardTypeValue().isValid());
}

TEST(BaseModelTest, EveryKeyOfTheMemberObjectFillsItsOwnProperty) {
    // The member object's 32 keys as the server sends them, each with the
    // property that must show it.
    using Getter = QString (KVRUserModel::*)() const;
    const std::pair<const char*, Getter> keys[] = {
        {"handleState", &KVRUserModel::handleState},
        {"address", &KVRUserModel::address},
        {"areaCode", &KVRUserModel::areaCode},
        {"areaLat", &KVRUserModel::areaLat},
        {"areaLng", &KVRUserModel::areaLng},
        {"areaName", &KVRUserModel::areaName},
        {"birthday", &KVRUserModel::birthday},
        {"city", &KVRUserModel::city},
        {"county", &KVRUserModel::county},
        {"email", &KVRUserModel::email},
        {"hobby", &KVRUserModel::hobby},
        {"idNumber", &KVRUserModel::idNumber},
        {"idType", &KVRUserModel::idType},
        {"imgDriver", &KVRUserModel::imgDriver},
        {"imgIdNumber", &KVRUserModel::imgIdNumber},
        {"integral", &KVRUserModel::integral},
        {"memberCardNum", &KVRUserModel::memberCardNum},
        {"memberCardId", &KVRUserModel::memberCardId},
        {"memberId", &KVRUserModel::memberId},
        {"memberLevel", &KVRUserModel::memberLevel},
        {"memberSysId", &KVRUserModel::memberSysId},
        {"mobile", &KVRUserModel::mobile},
        {"nickName", &KVRUserModel::nickName},
        {"occupation", &KVRUserModel::occupation},
        {"province", &KVRUserModel::province},
        {"qq", &KVRUserModel::qq},
        {"sex", &KVRUserModel::sex},
        {"vName", &KVRUserModel::vName},
        {"userName", &KVRUserModel::userName},
        {"tel", &KVRUserModel::tel},
        {"auditState", &KVRUserModel::auditState},
        {"cardType", &KVRUserModel::cardType},
    };
    // The loops below cannot notice a row dropped from this hand-written table; the count can.
    ASSERT_EQ(std::size(keys), 32u);
    QVariantMap member;
    // Each value is made from its key, as "qq" gives "qq-value", so a getter wired to another
    // key's field shows the wrong text.
    for (const auto& [key, getter] : keys)
        member.insert(key, QString(key) + "-value");
    // All keys go into one record, so a key that overwrote another's property would show up too.
    KVRUserModel user(member);
    for (const auto& [key, getter] : keys)
        EXPECT_EQ((user.*getter)(), QString(key) + "-value") << key;
}

TEST(BaseModelTest, SetterNames) {
    EXPECT_EQ(BaseModel::setingToSel("nickName"), "setNickName:");
    EXPECT_EQ(BaseModel::setingToSel("NickName"), "setNickName:");
    EXPECT_EQ(BaseModel::setingToSel("qq"), "setQq:");
    // An empty key gives no setter name at all, not "set:".
    EXPECT_EQ(BaseModel::setingToSel(""), "");
}
