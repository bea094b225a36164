#pragma once

#include <QString>

// The files of a PDF download into the paper folder: the bytes arrive under
// a working name beside the final one and take the final name only once they
// are known to be a PDF and nothing there would be lost.
namespace PDFDownloadFile {

// "<folder>/<pmid>.pdf"
QString destination(const QString& paperFolder, const QString& pmid);
// For a download no article is known for: a free name in `folder` made of
// the server's suggested file name (without folders; "download" when it
// has none) and ".pdf", numbered "-2", "-3", ... where the name is taken.
QString unnamedDestination(const QString& folder, const QString& suggested);
// The working name of a running download for `destination`; not a ".pdf",
// so the paper folder's check for new articles never takes it.
QString partial(const QString& destination);
// True when the file's first bytes are "%PDF".
bool startsAsPDF(const QString& path);
// The file's first `limit` bytes.
QByteArray head(const QString& path, qint64 limit);
// Moves an existing `path` to a free name beside it ("<path>.replaced",
// "<path>.replaced-2", ...) and returns that name; empty when it could not
// be moved.
QString keepAside(const QString& path);

} // namespace PDFDownloadFile
