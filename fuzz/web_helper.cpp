// The page helper's lines, as the client reads them: any bytes, fed in any pieces, give
// lines within the bound, and every message read back is one the client may act on.
#include "Fuzz.h"
#include "platform/web/NavigationPolicy.h"
#include "platform/web/WebHelperProtocol.h"

using namespace kvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    WebHelperLines whole, pieces;
    const QList<QByteArray> lines = whole.feed(bytes);
    // The first byte chooses the piece size: the splitting never changes the lines.
    const qsizetype step = size ? 1 + data[0] % 64 : 1;
    QList<QByteArray> fromPieces;
    for (qsizetype i = 0; i < bytes.size(); i += step)
        fromPieces += pieces.feed(QByteArrayView(bytes).sliced(i, std::min(step, bytes.size() - i)));
    FUZZ_CHECK(lines == fromPieces);
    FUZZ_CHECK(whole.skipped() == pieces.skipped());
    for (const QByteArray& line : lines) {
        FUZZ_CHECK(line.size() < WebHelperLines::MaxLineBytes && !line.contains('\n'));
        for (const WebHelperMessage& m : {WebHelperLines::fromHelper(line), WebHelperLines::fromClient(line)}) {
            using Kind = WebHelperMessage::Kind;
            if (m.kind == Kind::Open || m.kind == Kind::Load)
                FUZZ_CHECK(NavigationPolicy::isWebAddress(m.url));
            if (m.kind == Kind::Resize)
                FUZZ_CHECK(m.size.width() >= 0 && m.size.height() >= 0 && m.size.width() <= WebHelperLines::MaxSide
                           && m.size.height() <= WebHelperLines::MaxSide);
            if (m.kind == Kind::Invalid)
                continue;
            // What was read is said again the same way: nothing is lost or added in between.
            const QByteArray again = WebHelperLines::lineFor(m);
            FUZZ_CHECK(!again.isEmpty() && again.endsWith('\n'));
            const QByteArrayView body = QByteArrayView(again).chopped(1);
            const WebHelperMessage back = m.kind == Kind::Load || m.kind == Kind::Resize
                                              ? WebHelperLines::fromClient(body)
                                              : WebHelperLines::fromHelper(body);
            FUZZ_CHECK(back.kind == m.kind && back.url == m.url && back.size == m.size && back.ok == m.ok);
        }
    }
    return 0;
}
