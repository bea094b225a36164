/*
 * Defines the lcWeb logging category, which shows warnings and above by default.
 */
#include "web/WebLog.h"

Q_LOGGING_CATEGORY(lcWeb, "olvane.web", QtWarningMsg)
