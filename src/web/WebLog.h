#pragma once

#include <QLoggingCategory>

// Developer diagnostics of the PubMed search view and the journal
// subscriptions; off unless enabled with QT_LOGGING_RULES="olvane.web.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcWeb)
