// Decoding of HTML form bodies: application/x-www-form-urlencoded and multipart/form-data.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include "tools/httpd/Message.h"

namespace kvr::httpd {

// One form-urlencoded component: '+' is a space, %XX a byte; the bytes are read as UTF-8.
// A malformed escape ("%zz", a trailing "%") is kept literally.
QString decodeFormComponent(QByteArrayView encoded);

// All fields of a form-urlencoded body in order; a field without '=' has the empty value;
// empty segments ("a=1&&b=2") are skipped.
QList<QPair<QString, QString>> decodeFormFields(QByteArrayView body);

// The same as a map; when a name repeats, the last value wins.
QMap<QString, QString> decodeForm(QByteArrayView body);

// Encodes one component for a form-urlencoded body (UTF-8, everything but A-Z a-z 0-9 - . _ ~
// percent-encoded, so '+' becomes %2B and a space %20).
QByteArray encodeFormComponent(const QString& text);
// name=value&name=value... in the given order.
QByteArray encodeForm(const QList<QPair<QString, QString>>& fields);

// The value of one parameter of a header value such as a Content-Type or a Content-Disposition
// ("multipart/form-data; boundary=\"abc\"" -> parameter "boundary" is "abc"); quoted or not;
// the parameter name is case-insensitive. Null when absent.
QByteArray headerParameter(QByteArrayView headerValue, QByteArrayView name);

// The boundary of a multipart Content-Type; empty when there is none or it is not usable.
QByteArray multipartBoundary(QByteArrayView contentType);

// Splits a multipart body at `boundary` into its parts (in wire order). Returns false and
// sets *error when the body is malformed (no opening delimiter, a part without a header end,
// no closing delimiter).
bool parseMultipart(const QByteArray& body, const QByteArray& boundary, QList<Part>* parts,
                    QString* error = nullptr);

}  // namespace kvr::httpd
