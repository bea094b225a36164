#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QIcon>

class JournalSubscriptions;

// The journal table of the PubMed search view over the subscription list:
// a check mark for a subscribed journal, the journal, the last check.
class JournalTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Subscribed, Journal, LastCheckDate, ColumnCount };

    explicit JournalTableModel(JournalSubscriptions& subscriptions, QObject* parent = nullptr);

    void setCheckIcon(const QIcon& icon) { checkIcon = icon; }
    void setFont(const QFont& font);
    // The list changed under the model (loaded, appended, dates moved).
    void reload();
    // Sets the flag of one row and shows it.
    void setSubscribed(int row, bool subscribed);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    JournalSubscriptions& subscriptions;
    QIcon checkIcon;
    QFont font;
};
