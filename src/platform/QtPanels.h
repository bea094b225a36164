#pragma once

#include "Panels.h"

class QWidget;

// Panels shown with Qt's message boxes and file dialogs, over the main window.
class QtPanels final : public Panels
{
public:
    AlertResponse runAlert(const Alert& alert) override;
    QStringList runOpenPanel(const FilePanelRequest& request) override;
    QString runSavePanel(const FilePanelRequest& request) override;
    void beep() override;
    std::optional<Credentials> runAuthPanel(const AuthRequest& request) override;

    // The program is quitting and nobody is there to answer (a logout): every
    // panel open now closes as if cancelled, and from now on alerts are
    // logged and answered with their default button, other panels cancelled.
    static void dismissAll();

private:
    static QWidget* parentWindow();
};
