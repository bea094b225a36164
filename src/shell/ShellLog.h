#pragma once

#include <QLoggingCategory>

// Developer diagnostics of start-up and shutdown; off unless enabled with
// QT_LOGGING_RULES="olvane.shell.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcShell)
