#pragma once

#include <QList>
#include <QString>

#include <optional>

// The files the article list can be written as.
enum class ExportFormat { CSV, EndNoteXML, EndNoteText, BibTeX, RIS, Vancouver };

// What a format writes besides the article record.
struct CitationNeeds
{
    bool abstract = true;
    bool doi = true;
};

namespace ExportFormats {

QList<ExportFormat> all();
// The name olvane-export takes: "csv", "endnote-xml", "endnote", "bibtex",
// "ris", "vancouver".
QString commandName(ExportFormat format);
std::optional<ExportFormat> fromCommandName(const QString& name);
// The extension a save panel requires, without the dot.
QString fileExtension(ExportFormat format);
CitationNeeds needs(ExportFormat format);

} // namespace ExportFormats
