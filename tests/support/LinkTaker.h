// Takes the links of one scheme as the desktop's handler would
// (QDesktopServices::setUrlHandler(scheme, &taker, "take")).
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace kvr::test {

class LinkTaker : public QObject {
    Q_OBJECT
public:
    QList<QUrl> taken;
public Q_SLOTS:
    void take(const QUrl& url) { taken.append(url); }
};

}  // namespace kvr::test
