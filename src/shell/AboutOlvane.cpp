/*
 * Builds the Help › About alert from the build's version and licence macros and shows it through
 * the shared panels; the command line's --version prints the same olvaneVersion.
 */
#include "AboutOlvane.h"

#include "platform/Panels.h"

#include <QCoreApplication>

QString olvaneVersion()
{
    return QStringLiteral(OLVANE_VERSION);
}

void showAboutOlvane()
{
    Alert alert;
    alert.style = Alert::Style::Informational;
    alert.message = QCoreApplication::translate("About", "Olvane %1").arg(olvaneVersion());
    alert.informativeText =
        QCoreApplication::translate("About",
                                    "A library of journal articles named by their PubMed ID.\n\n"
                                    "Licence: %1")
            .arg(QStringLiteral(OLVANE_LICENSE));
    Panels::shared().runAlert(alert);
}
