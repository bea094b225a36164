#pragma once

#include <QLoggingCategory>

// Developer diagnostics of the exports and citation styles; off unless
// enabled with QT_LOGGING_RULES="olvane.citation.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCitation)
