// Requests and responses of the small HTTP/1.1 server (see Server.h).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace kvr::httpd {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body.
struct Part {
  QString name;          // the Content-Disposition name
  QString fileName;      // the Content-Disposition filename (filename* wins); see hasFileName
  bool hasFileName = false;  // a filename parameter was present (even an empty one): a file part
  QString contentType;   // the part's Content-Type header, as sent ("" when absent)
  QByteArray data;       // the part's bytes, unchanged
  HeaderList headers;    // all headers of the part, names as sent
};

// One parsed request. The server decodes the body before the handler sees it:
// form-urlencoded fields land in `form`; multipart parts in `parts`, and the
// multipart parts without a filename (text parts) also in `form`.
struct Request {
  QByteArray method;        // "POST"
  QByteArray target;        // raw request target, e.g. "/app/service.json?x=1"
  QString path;             // percent-decoded, without the leading '/' and without the query
  QByteArray query;         // raw query without '?' ("" when absent)
  QByteArray httpVersion;   // "HTTP/1.1"
  HeaderList headers;       // in wire order, names as sent
  QByteArray body;          // the body (de-chunked)
  QMap<QString, QString> form;
  QList<Part> parts;

  QHostAddress peerAddress;
  quint16 peerPort = 0;
  quint64 connectionId = 0;  // the same for every request of one connection
  int sequence = 0;          // 0, 1, 2, ... per connection

  // First header of that name (case-insensitive), "" when absent.
  QByteArray header(QByteArrayView name) const;
  bool hasHeader(QByteArrayView name) const;
  QByteArray contentType() const { return header("content-type"); }
  // Lower-case "type/subtype" of the Content-Type, without parameters.
  QByteArray mimeType() const;
  bool isFormUrlEncoded() const { return mimeType() == "application/x-www-form-urlencoded"; }
  bool isMultipart() const { return mimeType().startsWith("multipart/"); }
  // The multipart parts that carry a filename, in wire order.
  QList<Part> fileParts() const;
};

struct Response {
  int status = 200;
  QByteArray contentType;   // omitted from the head when empty
  QByteArray body;
  HeaderList headers;       // extra headers (Content-Length/Connection are written by the server)

  static Response make(int status, const QByteArray& contentType, const QByteArray& body) {
    Response r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
  }
  static Response json(const QByteArray& body, int status = 200) {
    return make(status, "application/json", body);
  }
  static Response text(int status, const QByteArray& body) {
    return make(status, "text/plain; charset=utf-8", body);
  }
};

// Standard reason phrase ("OK", "Not Found", ...); "Unknown" for others.
QByteArray reasonPhrase(int status);

}  // namespace kvr::httpd
