#pragma once
#include "app/core/KVRBaseViewController.h"

#include <QPointer>

class QLabel;
class QPropertyAnimation;

namespace kvr {

class Button;
class ImageView;
class PhotoPicker;
class QrScanner;

// What every QR scanner screen shows: the camera picture with the scan box
// and its sweep line, a hint under the box and the torch. Only the code
// inside the box is read; the first text read (the camera's, or a picture's
// through "从图片识别" when there is no camera) stops the camera for good,
// greys that button out and goes to codeRead() once. A picture without a code
// reads nothing, so another may be chosen.
class KVRScanBaseViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    ~KVRScanBaseViewController() override;

    QrScanner* scanner() const { return m_scanner; }
    QWidget* boxView() const { return m_boxView; }
    Button* torchButton() const { return m_sgdBut; }
    bool sgdIsOpen() const { return m_sgdIsOpen; }
    // The scanned text.
    QString pileStrValue() const { return m_pileStrValue; }

    void sgdAction();
    // A text was read: acted on once, whoever read it.
    void scanDecision(const QString& text);
    // "从图片识别": the photo library, read through the same decoder.
    void pictureAction();
    PhotoPicker* picker() const;

protected:
    KVRScanBaseViewController(const QString& hint, QWidget* parent);
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // The screen's own decision on the first text read.
    virtual void codeRead(const QString& text) = 0;
    // Pops the scanner while it is the top of its stack.
    void pop();

private:
    void showNoCamera();

    QString m_hintText;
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
    bool m_sgdIsOpen = false;
    bool m_scanned = false;
};

} // namespace kvr
