/*
 * Reads and writes URL-encoded forms, picks parameters out of header values and splits multipart
 * bodies into parts. For a multipart body, multipartBoundary() takes the boundary from the content
 * type and parseMultipart() cuts the body with it, using headerParameter() again for the names in
 * each part. Malformed percent escapes are kept as text, while a broken multipart structure makes
 * the whole parse fail. The functions share no state.
 */
#include "tools/httpd/Form.h"

namespace kvr::httpd {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding that keeps malformed escapes literally; optionally '+' as space.
QByteArray percentDecode(QByteArrayView in, bool plusIsSpace) {
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+' && plusIsSpace) {
      out.append(' ');
    } else if (c == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
      out.append(char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2])));
      i += 2;
    } else {
      out.append(c);
    }
  }
  return out;
}

// Text after the closing quote is dropped, and without a closing quote the rest is taken. An empty
// pair of quotes gives a null array, which headerParameter() turns into an empty one.
QByteArray unquote(QByteArrayView v) {
  if (v.size() < 2 || v.front() != '"') return v.toByteArray();
  QByteArray out;
  for (qsizetype i = 1; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '\\' && i + 1 < v.size()) {
      out.append(v[++i]);
    } else if (c == '"') {
      break;
    } else {
      out.append(c);
    }
  }
  return out;
}

// Splits at ';' outside double quotes.
QList<QByteArrayView> splitParams(QByteArrayView value) {
  QList<QByteArrayView> out;
  bool quoted = false;
  qsizetype start = 0;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // Skips the escaped character, so that \" does not end the quoted text and a ';' after it is
    // still protected.
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      out.append(value.sliced(start, i - start));
      start = i + 1;
    }
  }
  // The last piece has no ';' after it. There is thus at least one piece, even for an empty value.
  out.append(value.sliced(start));
  return out;
}

// RFC 5987 ext-value: charset'lang'pct-encoded. Only UTF-8 and ISO-8859-1 are understood.
QString decodeExtValue(QByteArrayView v) {
  const qsizetype q1 = v.indexOf('\'');
  const qsizetype q2 = q1 < 0 ? -1 : v.sliced(q1 + 1).indexOf('\'');
  if (q1 < 0 || q2 < 0) return QString::fromUtf8(percentDecode(v, false));
  const QByteArray charset = v.first(q1).toByteArray().toLower();
  // q2 counts from just after the first quote. For UTF-8'en'a%20b, q1 is 5 and q2 is 2, so the
  // text starts at 5 + 1 + 2 + 1 = 9.
  const QByteArray bytes = percentDecode(v.sliced(q1 + 1 + q2 + 1), false);
  if (charset == "iso-8859-1") return QString::fromLatin1(bytes);
  return QString::fromUtf8(bytes);
}

}  // namespace

QString decodeFormComponent(QByteArrayView encoded) {
  return QString::fromUtf8(percentDecode(encoded, true));
}

// Keeps order and repeated names. Splitting comes before decoding, so an encoded %26 or %3D stays
// part of its name or value. "a=1&&b" gives a with 1 and b with a null value; the empty piece is
// skipped.
QList<QPair<QString, QString>> decodeFormFields(QByteArrayView body) {
  QList<QPair<QString, QString>> out;
  qsizetype start = 0;
  while (start <= body.size()) {
    qsizetype end = body.sliced(start).indexOf('&');
    end = end < 0 ? body.size() : start + end;
    const QByteArrayView seg = body.sliced(start, end - start);
    if (!seg.isEmpty()) {
      const qsizetype eq = seg.indexOf('=');
      if (eq < 0) {
        out.append({decodeFormComponent(seg), QString()});
      } else {
        out.append({decodeFormComponent(seg.first(eq)), decodeFormComponent(seg.sliced(eq + 1))});
      }
    }
    start = end + 1;
  }
  return out;
}

QMap<QString, QString> decodeForm(QByteArrayView body) {
  QMap<QString, QString> out;
  // insert() replaces, so the last of several equal names wins: "a=1&a=2" gives 2.
  for (const auto& [k, v] : decodeFormFields(body)) out.insert(k, v);
  return out;
}

QByteArray encodeFormComponent(const QString& text) {
  // The second argument forces '~' to be encoded as well. A space becomes %20 and a plus %2B, so
  // decodeFormComponent() restores both.
  return text.toUtf8().toPercentEncoding("", "~");
}

QByteArray encodeForm(const QList<QPair<QString, QString>>& fields) {
  QByteArray out;
  for (const auto& [k, v] : fields) {
    if (!out.isEmpty()) out.append('&');
    out.append(encodeFormComponent(k));
    out.append('=');
    out.append(encodeFormComponent(v));
  }
  return out;
}

QByteArray headerParameter(QByteArrayView headerValue, QByteArrayView name) {
  const QList<QByteArrayView> params = splitParams(headerValue);
  // Piece 0 is the main value, such as the media type, and not a parameter.
  for (qsizetype i = 1; i < params.size(); ++i) {
    const QByteArrayView p = params[i].trimmed();
    const qsizetype eq = p.indexOf('=');
    if (eq <= 0) continue;
    if (p.first(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0) continue;
    QByteArray v = unquote(p.sliced(eq + 1).trimmed());
    // Null is kept for a parameter that is absent, so one that is present but empty must not be
    // null. parseMultipart() relies on this for file names.
    if (v.isNull()) v = QByteArray("");
    return v;
  }
  return QByteArray();
}

QByteArray multipartBoundary(QByteArrayView contentType) {
  const QByteArray b = headerParameter(contentType, "boundary");
  // A boundary that is too long is treated like a missing one; parseMultipart() refuses the empty
  // result.
  if (b.isEmpty() || b.size() > 200) return QByteArray();
  return b;
}

// On failure *parts is left as it was, because the parts are gathered in a local list first. The
// error pointer may be null, parts may not.
bool parseMultipart(const QByteArray& body, const QByteArray& boundary, QList<Part>* parts,
                    QString* error) {
  auto fail = [&](const char* why) {
    if (error) *error = QString::fromLatin1(why);
    return false;
  };
  if (boundary.isEmpty()) return fail("multipart body without a boundary");
  const QByteArray delim = "--" + boundary;
  const QByteArray crlfDelim = "\r\n" + delim;
  QList<Part> out;

  qsizetype pos;
  if (body.startsWith(delim)) {
    pos = 0;
  } else {
    pos = body.indexOf(crlfDelim);
    if (pos < 0) return fail("multipart body without an opening delimiter");
    // Steps over the line end so that pos points at the dashes, as it does when the body starts
    // with the delimiter.
    pos += 2;
  }
  for (;;) {
    qsizetype p = pos + delim.size();
    if (body.mid(p, 2) == "--") break;  // closing delimiter; the epilogue is ignored
    while (p < body.size() && (body[p] == ' ' || body[p] == '\t')) ++p;  // transport padding
    if (body.mid(p, 2) == "\r\n") {
      p += 2;
    } else if (body.mid(p, 1) == "\n") {
      p += 1;
    } else {
      return fail("multipart delimiter not followed by a line end");
    }
    QByteArray head;
    qsizetype dataStart;
    if (body.mid(p, 2) == "\r\n") {
      dataStart = p + 2;  // a part without headers
    } else {
      const qsizetype hEnd = body.indexOf("\r\n\r\n", p);
      if (hEnd < 0) return fail("multipart part without the end of its headers");
      head = body.mid(p, hEnd - p);
      dataStart = hEnd + 4;
    }
    // The line end before a delimiter belongs to the delimiter, so it is not part of the data.
    const qsizetype next = body.indexOf(crlfDelim, dataStart);
    if (next < 0) return fail("multipart body without a closing delimiter");

    Part part;
    part.data = body.mid(dataStart, next - dataStart);
    for (const QByteArray& line : head.split('\n')) {
      const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
      const qsizetype colon = l.indexOf(':');
      if (colon <= 0) continue;
      const QByteArray hName = l.left(colon).trimmed();
      const QByteArray hValue = l.mid(colon + 1).trimmed();
      part.headers.append({hName, hValue});
      if (hName.compare("content-disposition", Qt::CaseInsensitive) == 0) {
        part.name = QString::fromUtf8(headerParameter(hValue, "name"));
        const QByteArray fn = headerParameter(hValue, "filename");
        const QByteArray fnExt = headerParameter(hValue, "filename*");
        // The extended form wins when both are given. hasFileName keeps an empty file name apart
        // from none at all.
        if (!fnExt.isNull()) {
          part.fileName = decodeExtValue(fnExt);
          part.hasFileName = true;
        } else if (!fn.isNull()) {
          part.fileName = QString::fromUtf8(fn);
          part.hasFileName = true;
        }
      } else if (hName.compare("content-type", Qt::CaseInsensitive) == 0) {
        part.contentType = QString::fromUtf8(hValue);
      }
    }
    out.append(part);
    // Again past the line end and onto the dashes, as each round of the loop expects.
    pos = next + 2;
  }
  *parts = out;
  return true;
}

}  // namespace kvr::httpd
