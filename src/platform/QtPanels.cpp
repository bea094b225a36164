/*
 * Shows the program's alerts, file panels and credential prompts as modal Qt dialogs parented to
 * the active window, each run with exec and its answer turned into the Panels return types. A
 * file-scope flag, set only by dismissAll and never cleared, makes every later call return without
 * showing anything: alerts are logged and give Default, open and save panels give an empty result,
 * and the auth panel gives no credentials. dismissAll also rejects the modal dialogs already open,
 * innermost first.
 */
#include "QtPanels.h"

#include "Log.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Only dismissAll sets this, and nothing here sets it back.
bool dismissing = false;

} // namespace

void QtPanels::dismissAll()
{
    dismissing = true;
    // Innermost first: each closed panel's loop returns once the outer
    // loops let it.
    QDialog* closed = nullptr;
    // activeModalWidget is the topmost modal; a modal that is not a QDialog ends the loop.
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        // Stops when rejecting did not move focus to another dialog, which would otherwise loop
        // forever on the same one.
        if (dialog == closed || !dialog->isVisible())
            break;
        dialog->reject();
        closed = dialog;
    }
}

QWidget* QtPanels::parentWindow()
{
    return QApplication::activeWindow();
}

// The button clicked picks the response; only the alternate and other buttons give something other
// than Default.
AlertResponse QtPanels::runAlert(const Alert& alert)
{
    if (dismissing) {
        Log::message(QStringLiteral("alert (not shown, quitting): %1 %2")
                         .arg(alert.message, alert.informativeText));
        return AlertResponse::Default;
    }
    QMessageBox box(parentWindow());
    switch (alert.style) {
    case Alert::Style::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case Alert::Style::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Alert::Style::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setWindowTitle(QStringLiteral("Olvane"));
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    // The alternate and other buttons exist only when their titles are non-empty, hence the null
    // checks below.
    QPushButton* defaultButton = box.addButton(alert.defaultButton, QMessageBox::AcceptRole);
    QPushButton* alternate = alert.alternateButton.isEmpty()
                                 ? nullptr
                                 : box.addButton(alert.alternateButton, QMessageBox::RejectRole);
    QPushButton* other = alert.otherButton.isEmpty()
                             ? nullptr
                             : box.addButton(alert.otherButton, QMessageBox::DestructiveRole);
    // Makes Return press the default button.
    box.setDefaultButton(defaultButton);
    box.exec();
    if (alternate && box.clickedButton() == alternate)
        return AlertResponse::Alternate;
    if (other && box.clickedButton() == other)
        return AlertResponse::Other;
    // Any result other than clicking the alternate or other button reads as Default.
    return AlertResponse::Default;
}

QStringList QtPanels::runOpenPanel(const FilePanelRequest& request)
{
    if (dismissing)
        return {};
    QFileDialog dialog(parentWindow(), request.title, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Directory mode only when folders alone are asked for; asking for both files and folders
    // shows a file panel.
    if (request.chooseDirectories && !request.chooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles
                                                 : QFileDialog::ExistingFile);
    }
    if (!request.fileTypes.isEmpty()) {
        QStringList patterns;
        for (const QString& type : request.fileTypes)
            patterns << "*." + type;
        dialog.setNameFilter(patterns.join(' '));
    }
    // Cancelling gives an empty list, as does dismissAll rejecting the panel.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString QtPanels::runSavePanel(const FilePanelRequest& request)
{
    if (dismissing)
        return {};
    QFileDialog dialog(parentWindow(), request.title, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    if (!request.fileTypes.isEmpty())
        dialog.setDefaultSuffix(request.fileTypes.first());
    // Cancel and an accepted panel with no selection both give an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void QtPanels::beep()
{
    QApplication::beep();
}

// All widgets are children of panel, a stack object, so they are destroyed when the method
// returns.
std::optional<Credentials> QtPanels::runAuthPanel(const AuthRequest& request)
{
    if (dismissing)
        return std::nullopt;
    QDialog panel(parentWindow());
    panel.setObjectName(QStringLiteral("AuthPanel"));
    panel.setWindowTitle(QStringLiteral("Authentication"));

    auto* prompt = new QLabel(&panel);
    // With host "example.org" and realm "Private" the prompt reads: example.org requires a user
    // name and password for "Private".
    prompt->setText(request.realm.isEmpty()
                        ? QStringLiteral("%1 requires a user name and password.").arg(request.host)
                        : QStringLiteral("%1 requires a user name and password for \"%2\".")
                              .arg(request.host, request.realm));
    prompt->setWordWrap(true);

    auto* user = new QLineEdit(&panel);
    user->setObjectName(QStringLiteral("user"));
    auto* password = new QLineEdit(&panel);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("User:"), user);
    fields->addRow(QStringLiteral("Password:"), password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &panel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &panel, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &panel, &QDialog::reject);

    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(prompt);
    // addLayout parents the form layout to the panel's layout, which then owns it.
    layout->addLayout(fields);
    layout->addWidget(buttons);

    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    // The text is read before the panel goes out of scope and deletes the fields.
    return Credentials{user->text(), password->text()};
}
