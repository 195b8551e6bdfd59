#pragma once
#include "app/core/KVRBaseViewController.h"

#include <QPointer>
#include <QStringList>

class QLabel;
class QPropertyAnimation;

namespace kvr {

class Button;
class ImageView;
class PhotoPicker;
class QrScanner;

// The QR scanner: the camera picture with the scan box and its sweep line,
// the hint and the torch. The first code read inside the box decides once:
// a 17-unit text is a car, "station,pile" with a six-unit pile a pile, a
// text with "http" a link; the scanner pops for those and stays for any
// other text. Without a camera a picture can be read instead.
class KVRScanViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRScanViewController(QWidget* parent = nullptr);
    ~KVRScanViewController() override;

    QrScanner* scanner() const { return m_scanner; }
    QWidget* boxView() const { return m_boxView; }
    Button* torchButton() const { return m_sgdBut; }
    bool sgdIsOpen() const { return m_sgdIsOpen; }
    // The scanned text and its parts at ",".
    QString pileStrValue() const { return m_pileStrValue; }
    QStringList stationAndPileID() const { return m_stationAndPileID; }

    void sgdAction();
    // What a read code does (the camera's and the picture's).
    void scanDecision(const QString& text);
    // "从图片识别": the photo library, read through the same decoder.
    void pictureAction();
    PhotoPicker* picker() const;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void showNoCamera();
    void pop();

    QrScanner* m_scanner = nullptr;
    QWidget* m_preview = nullptr;
    ImageView* m_sweepBg = nullptr;
    QWidget* m_boxView = nullptr;
    ImageView* m_sweepLine = nullptr;
    QPropertyAnimation* m_sweep = nullptr;
    QLabel* m_hint = nullptr;
    Button* m_sgdBut = nullptr;
    QLabel* m_noCamera = nullptr;
    Button* m_pictureBut = nullptr;
    QPointer<PhotoPicker> m_picker;
    QString m_pileStrValue;
    QStringList m_stationAndPileID;
    bool m_sgdIsOpen = false;
    bool m_scanned = false;
};

} // namespace kvr
