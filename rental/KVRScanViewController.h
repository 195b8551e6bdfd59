#pragma once
#include "app/core/KVRScanBaseViewController.h"

#include <QStringList>

namespace kvr {

// The QR scanner of the map's "+" menu. The first code read inside the box
// decides once: a 17-unit text is a car, "station,pile" with a six-unit pile
// a pile, a text with "http" a link; the scanner pops for those and stays
// for any other text.
class KVRScanViewController : public KVRScanBaseViewController {
    Q_OBJECT
public:
    explicit KVRScanViewController(QWidget* parent = nullptr);

    // The scanned text's parts at ",".
    QStringList stationAndPileID() const { return m_stationAndPileID; }

protected:
    void codeRead(const QString& text) override;

private:
    QStringList m_stationAndPileID;
};

} // namespace kvr
