#pragma once

#include "citation/ExportWriter.h"

#include <memory>

// One writer per format, each in its own file.
std::unique_ptr<ExportWriter> makeCsvWriter();
std::unique_ptr<ExportWriter> makeEndNoteXmlWriter();
std::unique_ptr<ExportWriter> makeEndNoteTextWriter();
std::unique_ptr<ExportWriter> makeBibTeXWriter();
std::unique_ptr<ExportWriter> makeRisWriter();
std::unique_ptr<ExportWriter> makeVancouverWriter();
