/*
 * Defines the lcCommands category, enabled from warnings up by default.
 */
#include "commands/CommandsLog.h"

Q_LOGGING_CATEGORY(lcCommands, "olvane.commands", QtWarningMsg)
