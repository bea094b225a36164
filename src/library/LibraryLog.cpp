/*
 * Defines lcLibrary, enabling warnings and more severe messages by default.
 */
#include "library/LibraryLog.h"

Q_LOGGING_CATEGORY(lcLibrary, "olvane.library", QtWarningMsg)
