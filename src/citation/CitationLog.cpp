/*
 * Defines the citation logging category, which shows warnings and above by default.
 */
#include "citation/CitationLog.h"

Q_LOGGING_CATEGORY(lcCitation, "olvane.citation", QtWarningMsg)
