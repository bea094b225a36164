#pragma once

#include <QLoggingCategory>

// Developer diagnostics of the commands (which one was given); off unless
// enabled with QT_LOGGING_RULES="olvane.commands.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCommands)
