/*
 * Defines the shell's logging category, reporting warnings and above by default.
 */
#include "ShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "olvane.shell", QtWarningMsg)
