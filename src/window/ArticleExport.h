#pragma once

#include "citation/ExportFormat.h"
#include "store/ArticleRecord.h"

#include <QList>
#include <QString>

class accessDB;

// File › Export: the articles the table shows, in its order, written to a
// file the user chooses, in one of the export formats.
namespace ArticleExport {

// Asks for the file with a save panel and writes it atomically. Returns the
// path written; empty when the user cancelled or the write failed, which the
// user is told with the path and the reason (an earlier file stays as it was).
QString run(ExportFormat format, const QList<ArticleRecord>& articles, accessDB& store,
            const QString& cacheDir);

// `path`, with ".extension" added unless it already ends so.
QString withExtension(const QString& path, const QString& extension);

} // namespace ArticleExport
