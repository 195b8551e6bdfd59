#pragma once
#include <QByteArray>
#include <QList>
#include <QSize>
#include <QUrl>

namespace kvr {

// The lines the client and its page helper (kvr-web) exchange over the helper's standard
// input and output. Each line is a word, a space and its argument; addresses travel
// percent-encoded, so no line holds a space or a control character of a page's choosing.
//   client -> helper: "load <url>", "resize <width> <height>"
//   helper -> client: "loaded 1" / "loaded 0", "open <url>" (a link the member clicked),
//                     "dropped <url>" (what the page was not let have)
// What the helper says comes from a page: each line is bounded and checked before it is used.
struct WebHelperMessage {
    enum class Kind { Invalid, Load, Resize, Loaded, Open, Dropped };
    Kind kind = Kind::Invalid;
    QUrl url;        // Load, Open, Dropped
    QSize size;      // Resize
    bool ok = false; // Loaded
};

class WebHelperLines {
public:
    // A line longer than this (newline included) is skipped whole.
    static constexpr qsizetype MaxLineBytes = 4096;
    static constexpr int MaxSide = 16384;

    // The complete lines in what arrived so far, without their newlines; keeps at most
    // one partial line of at most MaxLineBytes.
    QList<QByteArray> feed(QByteArrayView bytes);
    // Lines skipped for their length so far.
    int skipped() const { return m_skipped; }

    // What a line from the helper says; Invalid for anything else. An "open" carries
    // an http(s) address with a host only.
    static WebHelperMessage fromHelper(QByteArrayView line);
    // What a line from the client says; Invalid for anything else.
    static WebHelperMessage fromClient(QByteArrayView line);

    // The line for a message, newline included; empty when it could not be read back
    // within the bounds (an address too long), so nothing unreadable is ever sent.
    static QByteArray lineFor(const WebHelperMessage& m);

private:
    QByteArray m_partial;
    bool m_skipping = false;
    int m_skipped = 0;
};

} // namespace kvr
