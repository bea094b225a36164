#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The request addresses of the E-utilities, built byte for byte so that Qt
// sends exactly what we made.
namespace eutils {

// Percent-escapes `text` as UTF-8: every byte that RFC 2396 does not allow in
// a URL (space, quotation mark, '#', '%', '[', ']', '<', '>', controls, every
// non-ASCII byte, ...) becomes %XX; letters, digits, the marks -_.!~*'() and
// the separators ;/?:@&=+$, stay as they are.
QByteArray escapeForUrl(const QString& text);

// `identity` is the caller's own query text ("tool=..."), already encoded;
// empty adds nothing.

// base + "/esearch.fcgi?db=Pubmed&retmax=1&usehistory=y&" + identity +
// "&term=" + escaped term. The term comes last: it may hold '&' itself.
QUrl searchUrl(const QUrl& base, const QString& term, const QByteArray& identity);

// base + "/efetch.fcgi?rettype=XML&retmode=text&db=Pubmed&query_key=" + key +
// "&WebEnv=" + webEnv + "&" + identity, the two values inserted as received.
QUrl fetchUrl(const QUrl& base, const QString& queryKey, const QString& webEnv,
              const QByteArray& identity);

} // namespace eutils
