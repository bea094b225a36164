/*
 * Maps each export format to its writer, and builds a whole export by driving one fresh writer
 * through its head, every record in the order given, and its tail, all appended to one byte array.
 */
#include "citation/ExportWriter.h"

#include "citation/Writers.h"

std::unique_ptr<ExportWriter> ExportWriter::create(ExportFormat format)
{
    switch (format) {
    case ExportFormat::CSV:
        return makeCsvWriter();
    case ExportFormat::EndNoteXML:
        return makeEndNoteXmlWriter();
    case ExportFormat::EndNoteText:
        return makeEndNoteTextWriter();
    case ExportFormat::BibTeX:
        return makeBibTeXWriter();
    case ExportFormat::RIS:
        return makeRisWriter();
    case ExportFormat::Vancouver:
        return makeVancouverWriter();
    }
    // Every listed case returns, so this line is reached only for a value outside the enumerators,
    // which gets the CSV writer.
    return makeCsvWriter();
}

QByteArray exportText(ExportFormat format, const QList<CitationRecord>& records)
{
    const std::unique_ptr<ExportWriter> writer = ExportWriter::create(format);
    QByteArray text;
    writer->writeHead(text);
    for (const CitationRecord& record : records)
        writer->writeArticle(record, text);
    writer->writeTail(text);
    return text;
}
