#pragma once
#include <QImage>
#include <QRect>
#include <QString>

namespace kvr {

// QR codes only: reading a picture, and making one. Reading and making load the media
// module on first use; without it nothing reads and nothing is made.
namespace QrCode {

// The text of the QR code in the picture, or a null text when there is none
// that reads. Any image format; colour pictures are read as grey.
QString decode(const QImage& image);

// What the scanner's worker does with a camera frame: only the part inside
// `area` (frame pixels; an empty area means the whole frame) is turned grey
// and read.
QString decodeIn(const QImage& frame, const QRect& area);

// A black-on-white QR code of `text` (UTF-8), `side` pixels square with a
// quiet zone; a null image when the text cannot be encoded.
QImage encode(const QString& text, int side);

// Where `box` (in the coordinates of a view of `viewSize`) lies on a frame of
// `frameSize` that the view shows filled and centred (aspect-fill), clipped
// to the frame.
QRect frameArea(const QSize& frameSize, const QSize& viewSize, const QRect& box);

} // namespace QrCode

} // namespace kvr
