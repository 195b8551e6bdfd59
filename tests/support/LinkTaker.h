// Takes the links of one scheme as the desktop's handler would
// (QDesktopServices::setUrlHandler(scheme, &taker, "take")).
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace kvr::test {

class LinkTaker : public QObject {
    Q_OBJECT
public:
    QList<QUrl> taken;
    // The taken links as sent, percent-encoded.
    QStringList takenTexts() const {
        QStringList texts;
        for (const QUrl& u : taken)
            texts << u.toString(QUrl::FullyEncoded);
        return texts;
    }
public Q_SLOTS:
    void take(const QUrl& url) { taken.append(url); }
};

}  // namespace kvr::test
