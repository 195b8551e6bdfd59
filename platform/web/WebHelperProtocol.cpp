/*
 * Converts between the raw bytes of a pipe and typed messages, for the client and for kvr-web
 * alike. A reader passes each chunk through feed, which carries an unfinished line over to the
 * next call, then gives every returned line to fromHelper or fromClient, depending on who wrote
 * it. Those two and lineFor keep no state, so only feed needs one object per stream. Both
 * directions hold to the same length and side limits.
 */
#include "platform/web/WebHelperProtocol.h"

#include "platform/web/NavigationPolicy.h"

namespace kvr {

namespace {

using Kind = WebHelperMessage::Kind;

// The word before the first space and the rest; the rest must be printable ASCII.
bool split(QByteArrayView line, QByteArrayView& word, QByteArrayView& arg) {
    const qsizetype space = line.indexOf(' ');
    // The line comes without its newline, so 4095 bytes is the longest accepted. A space at index
    // 0 would mean an empty word.
    if (space <= 0 || line.size() >= WebHelperLines::MaxLineBytes)
        return false;
    word = line.first(space);
    arg = line.sliced(space + 1);
    if (arg.isEmpty())
        return false;
    for (char c : arg)
        if (c < ' ' || c > '~')
            return false;
    return true;
}

std::optional<int> side(QByteArrayView digits) {
    // Five digits keep v at 99999 or less, so the sum cannot overflow before the MaxSide check.
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > WebHelperLines::MaxSide)
        return std::nullopt;
    return v;
}

// One address in the one encoded form the writer gives it (QUrl::toEncoded), so what is read
// is exactly what was meant; any other spelling is refused.
QUrl address(QByteArrayView text) {
    const QByteArray bytes = text.toByteArray();
    const QUrl url = QUrl::fromEncoded(bytes, QUrl::StrictMode);
    return url.isValid() && url.toEncoded() == bytes ? url : QUrl();
}

} // namespace

QList<QByteArray> WebHelperLines::feed(QByteArrayView bytes) {
    QList<QByteArray> lines;
    while (!bytes.isEmpty()) {
        const qsizetype nl = bytes.indexOf('\n');
        const QByteArrayView part = nl < 0 ? bytes : bytes.first(nl);
        if (!m_skipping) {
            // The 1 counts the newline: 4095 bytes held plus the newline fit, one more byte drops
            // the line up to its end.
            if (m_partial.size() + part.size() + 1 > MaxLineBytes) {
                m_partial.clear();
                m_skipping = true;
                ++m_skipped;
            } else {
                m_partial += part;
            }
        }
        if (nl < 0)
            break;
        if (!m_skipping)
            lines.append(std::exchange(m_partial, QByteArray()));
        // Cleared only after the check above, so the tail of an overlong line is not returned as a
        // line of its own.
        m_skipping = false;
        bytes = bytes.sliced(nl + 1);
    }
    return lines;
}

WebHelperMessage WebHelperLines::fromHelper(QByteArrayView line) {
    QByteArrayView word, arg;
    if (!split(line, word, arg))
        return {};
    WebHelperMessage m;
    if (word == "loaded" && (arg == "0" || arg == "1")) {
        m.kind = Kind::Loaded;
        m.ok = arg == "1";
    } else if (word == "open" || word == "dropped") {
        m.url = address(arg);
        // A dropped address may have any scheme, since it is only reported; one to open must be a
        // web address.
        if (m.url.isEmpty() || (word == "open" && !NavigationPolicy::isWebAddress(m.url)))
            return {};
        m.kind = word == "open" ? Kind::Open : Kind::Dropped;
    }
    return m;
}

WebHelperMessage WebHelperLines::fromClient(QByteArrayView line) {
    QByteArrayView word, arg;
    if (!split(line, word, arg))
        return {};
    WebHelperMessage m;
    if (word == "load") {
        m.url = address(arg);
        if (NavigationPolicy::isWebAddress(m.url))
            m.kind = Kind::Load;
    } else if (word == "resize") {
        const qsizetype space = arg.indexOf(' ');
        // Without a space the index is -1; max makes it 0, and side refuses the empty width.
        const auto w = side(arg.first(std::max<qsizetype>(space, 0)));
        const auto h = space < 0 ? std::nullopt : side(arg.sliced(space + 1));
        if (w && h) {
            m.kind = Kind::Resize;
            m.size = QSize(*w, *h);
        }
    }
    return m;
}

QByteArray WebHelperLines::lineFor(const WebHelperMessage& m) {
    QByteArray line;
    switch (m.kind) {
    case Kind::Invalid:
        return {};
    case Kind::Load:
        line = "load " + m.url.toEncoded();
        break;
    case Kind::Resize:
        // Clamped to what side accepts: a width of 20000 goes out as 16384, a negative one as 0.
        line = "resize " + QByteArray::number(std::clamp(m.size.width(), 0, MaxSide)) + ' '
               + QByteArray::number(std::clamp(m.size.height(), 0, MaxSide));
        break;
    case Kind::Loaded:
        line = m.ok ? "loaded 1" : "loaded 0";
        break;
    case Kind::Open:
        line = "open " + m.url.toEncoded();
        break;
    case Kind::Dropped:
        line = "dropped " + m.url.toEncoded();
        break;
    }
    if (line.size() + 1 > MaxLineBytes)
        return {};
    return line + '\n';
}

} // namespace kvr
