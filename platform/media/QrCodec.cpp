/*
 * Converts between QImage and ZXing's own types in both directions. Reading crops to the area,
 * turns it grey and hands the pixels to the decoder; writing encodes the text and paints the
 * resulting bits. Failure either way comes back as a null value, not as an exception.
 */
#include "platform/media/QrCodec.h"

// Has to precede the ZXing headers: it makes text() return UTF-8 in a std::string.
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

namespace kvr::QrCodec {

namespace {

QString readGrey(const QImage& grey) {
    // The smallest QR code is 21 modules a side, so a smaller image cannot give each module a
    // pixel.
    if (grey.isNull() || grey.width() < 21 || grey.height() < 21)
        return QString();
    // The view only points at the image's pixels. Rows are padded to four bytes, so 21 pixels take
    // 24 bytes and the row length must be passed.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return QString();
    const std::string text = result.text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QString readIn(const QImage& frame, const QRect& area) {
    if (frame.isNull())
        return QString();
    // An area reaching past the edge is clipped: 100 wide from x = 600 in a 640 wide frame leaves
    // 40.
    const QRect part = area.isEmpty() ? frame.rect() : area.intersected(frame.rect());
    if (part.isEmpty())
        return QString();
    // copy() of a part shares nothing with the frame; the conversion to grey
    // is the only pass over the pixels besides the reader's own.
    QImage grey = part == frame.rect() ? frame : frame.copy(part);
    if (grey.format() != QImage::Format_Grayscale8)
        grey = grey.convertToFormat(QImage::Format_Grayscale8);
    return readGrey(grey);
}

QImage make(const QString& text, int side) {
    const QByteArray utf8 = text.toUtf8();
    ZXing::BitMatrix bits;
    try {
        bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                   .setEncoding(ZXing::CharacterSet::UTF8)
                   .setMargin(4)
                   .encode(std::string(utf8.constData(), size_t(utf8.size())), side, side);
    } catch (const std::exception&) {
        // encode() throws when, for instance, the text is too long for a QR code.
        return QImage();
    }
    QImage img(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < bits.width(); ++x)
            line[x] = bits.get(x, y) ? 0 : 255;
    }
    return img;
}

} // namespace kvr::QrCodec
