/*
 * Turns a number text into a tel: link and, once the member confirms in an alert, passes it to the
 * desktop. call() relies on url() for its check: an empty link ends in a toast and no alert
 * appears. Nothing is remembered between calls.
 */
#include "platform/TelephoneLink.h"

#include "platform/AlertView.h"
#include "platform/Application.h"
#include "platform/DMCAlertCenter.h"

namespace kvr {

QUrl TelephoneLink::url(const QString& number) {
    bool digit = false;
    for (const QChar c : number) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('*') && c != QLatin1Char('#'))
            return QUrl();
    }
    // Signs alone get through the loop, so "+-" is refused here, while "400-12" goes on.
    if (!digit)
        return QUrl();
    // '#' would start a fragment: it goes into the path encoded.
    QUrl link;
    link.setScheme(QStringLiteral("tel"));
    link.setPath(number, QUrl::DecodedMode);
    return link;
}

void TelephoneLink::call(const QString& number) {
    const QUrl link = url(number);
    if (link.isEmpty()) {
        DMCAlertCenter::defaultCenter()->postAlertWithMessage(invalidNumberText());
        return;
    }
    auto* alert = new AlertView(QStringLiteral("提示"), QStringLiteral("拨打 %1？").arg(number),
                                {QStringLiteral("取消"), QStringLiteral("确定")}, [link](int index) {
                                    // Index 1 is the second button, "确定"; any other index ends
                                    // without a call.
                                    if (index != 1)
                                        return;
                                    Application::shared()->openURL(link, [](bool taken) {
                                        if (!taken)
                                            DMCAlertCenter::defaultCenter()->postAlertWithMessage(noHandlerText());
                                    });
                                });
    alert->show();
}

} // namespace kvr
