#pragma once

#include <QLoggingCategory>

// Developer diagnostics of the library model, the import and the favorites;
// off unless enabled with QT_LOGGING_RULES="olvane.library.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)
