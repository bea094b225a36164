#pragma once

#include "citation/FormatStyle.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The user's citation styles (`formatStyle`), kept in "formatStyle.dat" in the
// preference folder, as the rows of one editable column: each style's name.
// The format-style panel shows it in its style table and drives it: load at
// start, add, remove, rename in place, the controls' format written into the
// selected style, save at shutdown.
class FormatStyleModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    static QString fileName();

    explicit FormatStyleModel(QObject* parent = nullptr);

    // Reads the style file. Without one, or when it holds no style, the list
    // is the default style alone. A file that cannot be read is moved aside
    // and the user told; the list is then the default style, and a file that
    // could not even be moved is never written over.
    void load();
    // Writes the style file (atomically); failures are logged, false then.
    bool save();

    const QList<FormatStyle>& styles() const { return formatStyle; }
    int count() const { return int(formatStyle.size()); }
    bool isValidRow(int row) const { return row >= 0 && row < count(); }
    // The row's style; the row must exist.
    const FormatStyle& style(int row) const { return formatStyle.at(row); }

    // Appends a style (a new one has an empty name) and answers its row.
    int add(const FormatStyle& style);
    // Removes the style and writes the file; a row out of range changes
    // nothing. False when nothing was removed or the file not written.
    bool remove(int row);
    void rename(int row, const QString& name);
    // The selected style takes the controls' format; ignored for a row out of
    // range or a format that is not twelve texts.
    void setFormat(int row, const QStringList& format);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void resetTo(const QList<FormatStyle>& styles);

    QList<FormatStyle> formatStyle;
    // A file that could not be read nor moved aside: never written this run.
    QString doNotWrite;
};
