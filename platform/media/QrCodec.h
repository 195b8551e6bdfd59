#pragma once
#include <QImage>
#include <QRect>
#include <QString>

// The QR reader and writer (ZXing-cpp), in the media module and the tools that make
// sample codes; the client reaches them through QrCode.
namespace kvr::QrCodec {

// Only the part of `frame` inside `area` (frame pixels; empty: the whole frame) is turned
// grey and read; a null text when no QR code reads.
QString readIn(const QImage& frame, const QRect& area);

// A black-on-white QR code of `text` (UTF-8), `side` pixels square with a quiet zone; a
// null image when the text cannot be encoded.
QImage make(const QString& text, int side);

} // namespace kvr::QrCodec
