// Filling records from answers: a key fills the property of the same name.
#include <gtest/gtest.h>

#include "app/core/KVRUserModel.h"

using namespace kvr;

TEST(BaseModelTest, KeysFillPropertiesOfTheSameNameOnly) {
    const QVariantMap nested{{"a", "1"}};
    KVRUserModel user(QVariantMap{
        {"nickName", "小澜"},
        {"noSuchProperty", "ignored"},
        {"CardType", "1"},        // first letter's case forms the same setter
        {"areaname", "lower n"},  // any other difference does not match
        {"address", nested},      // stored unconverted
        {"", "empty key"},
        {"id", "7"},              // no record has a property "id"
    });
    EXPECT_EQ(user.nickName(), "小澜");
    EXPECT_EQ(user.cardType(), "1");
    EXPECT_FALSE(user.areaNameValue().isValid());
    EXPECT_EQ(user.addressValue(), QVariant(nested));
    EXPECT_FALSE(user.userNameValue().isValid()) << "a missing key leaves the property unset";
    EXPECT_TRUE(user.userName().isEmpty());
}

TEST(BaseModelTest, MissingKeyIsNotTheEmptyText) {
    KVRUserModel withEmpty(QVariantMap{{"cardType", ""}});
    KVRUserModel without(QVariantMap{});
    EXPECT_TRUE(withEmpty.cardTypeValue().isValid());
    EXPECT_FALSE(without.cardTypeValue().isValid());
}

TEST(BaseModelTest, EveryMemberKeyHasItsProperty) {
    QVariantMap member;
    for (const QString& k : KVRUserModel::propertyNames())
        member.insert(k, k + "-value");
    KVRUserModel user(member);
    EXPECT_EQ(KVRUserModel::propertyNames().size(), 32);
    EXPECT_EQ(user.handleState(), "handleState-value");
    EXPECT_EQ(user.vName(), "vName-value");
    EXPECT_EQ(user.memberCardId(), "memberCardId-value");
    EXPECT_EQ(user.auditState(), "auditState-value");
}

TEST(BaseModelTest, SetterNames) {
    EXPECT_EQ(BaseModel::setingToSel("nickName"), "setNickName:");
    EXPECT_EQ(BaseModel::setingToSel("NickName"), "setNickName:");
    EXPECT_EQ(BaseModel::setingToSel("qq"), "setQq:");
    EXPECT_EQ(BaseModel::setingToSel(""), "");
}
