#pragma once

#include "citation/CitationRecord.h"
#include "citation/ExportFormat.h"

#include <QByteArray>
#include <QList>

#include <memory>

// Writes one export file as UTF-8: the head, then one block per article in
// the order given, then the tail. A writer keeps what one file needs across
// its articles (the BibTeX keys used so far), so it serves one file only.
// The window builds the whole text at once with exportText(); olvane-export
// streams the same blocks to its output, so both write the same bytes.
class ExportWriter
{
public:
    virtual ~ExportWriter() = default;

    virtual void writeHead(QByteArray& out) { Q_UNUSED(out); }
    virtual void writeArticle(const CitationRecord& record, QByteArray& out) = 0;
    virtual void writeTail(QByteArray& out) { Q_UNUSED(out); }

    static std::unique_ptr<ExportWriter> create(ExportFormat format);
};

// The whole file for `records`, in their order.
QByteArray exportText(ExportFormat format, const QList<CitationRecord>& records);
