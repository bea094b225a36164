/*
 * Maps each export format to its olvane-export command name, file extension and the extras it
 * needs besides the article record, all from one constant table. Every lookup scans the table's
 * rows in order. fromCommandName compares names exactly, so a name in another case matches no
 * format.
 */
#include "citation/ExportFormat.h"

#include <array>

namespace {

struct FormatInfo
{
    ExportFormat format;
    const char* commandName;
    const char* extension;
    CitationNeeds needs;
};

// The row order is the order all() returns, and so the order of the format names in the command's
// help. The needs pair is {abstract, doi}: BibTeX's {false, true} reads DOIs but no abstracts.
constexpr std::array<FormatInfo, 6> formats{{
    {ExportFormat::CSV, "csv", "csv", {false, false}},
    {ExportFormat::EndNoteXML, "endnote-xml", "xml", {true, true}},
    {ExportFormat::EndNoteText, "endnote", "txt", {true, true}},
    {ExportFormat::BibTeX, "bibtex", "bib", {false, true}},
    {ExportFormat::RIS, "ris", "ris", {true, true}},
    {ExportFormat::Vancouver, "vancouver", "txt", {false, false}},
}};

// A format with no row here falls back to the first row, so CSV's name, extension and needs are
// returned.
const FormatInfo& infoOf(ExportFormat format)
{
    for (const FormatInfo& info : formats) {
        if (info.format == format)
            return info;
    }
    return formats.front();
}

} // namespace

namespace ExportFormats {

QList<ExportFormat> all()
{
    QList<ExportFormat> list;
    for (const FormatInfo& info : formats)
        list.append(info.format);
    return list;
}

QString commandName(ExportFormat format)
{
    return QLatin1StringView(infoOf(format).commandName);
}

std::optional<ExportFormat> fromCommandName(const QString& name)
{
    for (const FormatInfo& info : formats) {
        if (name == QLatin1StringView(info.commandName))
            return info.format;
    }
    return std::nullopt;
}

QString fileExtension(ExportFormat format)
{
    return QLatin1StringView(infoOf(format).extension);
}

CitationNeeds needs(ExportFormat format)
{
    return infoOf(format).needs;
}

} // namespace ExportFormats
