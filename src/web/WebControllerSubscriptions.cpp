// The journal subscriptions of the PubMed search view: the journal table,
// the check of the subscribed journals and the set-date panel.
#include "web/WebController.h"

#include "library/PMIDLibrary.h"
#include "platform/CalendarDate.h"
#include "web/JournalTableModel.h"
#include "web/PlainTableView.h"

#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

namespace {

int selectedJournalRow(const PlainTableView* table)
{
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace

void WebController::applicationDidFinishLanching()
{
    const QStringList libraryJournals = PMIDlib ? PMIDlib->journals() : QStringList();
    subscriptions.load(libraryJournals, CalendarDate::now());
    updateJournalInformation();
}

void WebController::updateJournalInformation()
{
    if (PMIDlib)
        subscriptions.addNewJournals(PMIDlib->journals(), CalendarDate::now());
    journals->reload();
    reloadJournalCombo();
}

void WebController::reloadJournalCombo()
{
    const QString typed = journalCombo->currentText();
    QStringList names;
    for (const JournalSubscriptions::Entry& entry : subscriptions.entries())
        names.append(entry.journal);
    journalCombo->clear();
    journalCombo->addItems(names);
    journalCombo->setEditText(typed);
}

void WebController::toggleSubscribeJournal()
{
    const int row = selectedJournalRow(ScheduleJournalList);
    if (row < 0 || row >= subscriptions.size())
        return;
    if (subscriptions.entries().at(row).subscribed == u"false")
        markSubscribe();
    else
        markUnsubscribe();
}

void WebController::markSubscribe()
{
    journals->setSubscribed(selectedJournalRow(ScheduleJournalList), true);
}

void WebController::markUnsubscribe()
{
    journals->setSubscribed(selectedJournalRow(ScheduleJournalList), false);
}

void WebController::Update()
{
    if (isBusy())
        return;
    const QDateTime now = CalendarDate::now();
    if (const auto check = subscriptions.check(now)) {
        runningCheck = check;
        startSearch(check->term, QStringLiteral("searching ..."), false);
    }
    // The flags changed since the last write reach the file now; the dates
    // move once the search step has succeeded.
    subscriptions.write();
    journals->reload();
}

void WebController::resetDate()
{
    datePanel->open();
}

void WebController::setDateOK()
{
    if (dateYear->text().isEmpty())
        return;
    const int row = selectedJournalRow(ScheduleJournalList);
    if (!subscriptions.setLastCheckDate(row, dateMonth->currentText(), dateDay->text(),
                                        dateYear->text()))
        return; // no journal chosen, or no such day: the panel stays open
    journals->reload();
    ScheduleJournalList->selectRow(row);
    datePanel->accept();
}

void WebController::setDateCancel()
{
    datePanel->reject();
}
