#pragma once
#include <QString>
#include <QUrl>

namespace kvr {

// Calling a number from the desktop: the member confirms in an alert, then
// the desktop's handler for tel: links gets the call.
class TelephoneLink {
public:
    TelephoneLink() = delete;

    // "tel:" and the number, for a number made of digits and '+', '-', '*',
    // '#' only (at least one digit); an empty link for anything else, so a
    // server text can never become another kind of link.
    static QUrl url(const QString& number);

    // Asks "取消"/"确定" before handing the link to the desktop. A text that
    // is no number, and a desktop that takes no tel: links, are toasted.
    static void call(const QString& number);

    static QString invalidNumberText() { return QStringLiteral("电话号码无效"); }
    static QString noHandlerText() { return QStringLiteral("无法拨打电话"); }
};

} // namespace kvr
