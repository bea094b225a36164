#pragma once

#include "commands/Command.h"
#include "window/SourceTableView.h"

#include <QMainWindow>

class CommandRegistry;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QLineEdit;
class QProgressBar;
class QStackedWidget;

// The main window and the places the controllers fill: the source list with
// its search field on the left, the right-hand box, the status line with the
// progress indicator, and the abstract drawer. Its menu bar shows the
// commands of the registry, each in the menu the registry names.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(CommandRegistry& commands, QWidget* parent = nullptr);

    CommandRegistry& commands() const { return registry; }
    QAction* command(Command which) const;

    SourceTableView* sourceView() const { return SourceView; }
    QLabel* searchTextField() const { return searchCaption; }
    QLineEdit* searchControl() const { return searchField; }
    QLabel* statusMessage() const { return status; }
    QProgressBar* progressIndicator() const { return progress; }
    QDockWidget* drawer() const { return drawerDock; }

    // Return only (true) or every change (false) searches. On Return
    // searchRequested is sent, in either mode; a change sends searchTyped
    // (incremental mode only). Either way an emptied field (Escape, the
    // clear button) sends searchRequested with the empty text.
    void setSendsWholeSearchString(bool wholeString);
    bool sendsWholeSearchString() const { return wholeSearchString; }

    // The right-hand box shows one content view at a time.
    void setRightBoxContent(QWidget* view);
    QWidget* rightBoxContent() const;

    // Edit › Copy and Select All for the widget with the keyboard focus. A
    // text field or the abstract copies its selected text: true then; false
    // when there is none, and the article is to be copied instead.
    bool copySelectedText();
    void selectAllInFocus();

Q_SIGNALS:
    void searchRequested(const QString& text);
    void searchTyped(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CommandRegistry& registry;
    bool wholeSearchString = true;
    SourceTableView* SourceView = nullptr;
    QLabel* searchCaption = nullptr;
    QLineEdit* searchField = nullptr;
    QStackedWidget* rightBox = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;
    QDockWidget* drawerDock = nullptr;

    void buildMenus();
    void addExportMenu(QMenu* fileMenu);
};
