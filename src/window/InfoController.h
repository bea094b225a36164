#pragma once

#include "library/ArticleEdits.h"
#include "library/ArticleRefetch.h"
#include "store/ArticleKey.h"
#include "store/UserArticleEntry.h"

#include <QDialog>
#include <QList>

#include <memory>

class ArticleController;
class CommandRegistry;
class PMIDLibrary;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The article information panel: every stored field of one article and its
// PDF file, to read and, with Edit on, to change; a PubMed article's record
// can be fetched again. In its second mode it takes a new article typed by
// hand (File › New Article…).
//
// Made once with the window and kept; it opens modally for one article at a
// time. Nothing reaches the store before OK, and OK writes only what
// changed. Each control carries the name it has in the panel's description
// (Author, jID, RefetchReloadButton, …) as its object name.
class InfoController final : public QDialog
{
    Q_OBJECT

public:
    explicit InfoController(QWidget* parent = nullptr);
    ~InfoController() override;

    void setLibrary(PMIDLibrary* library) { PMIDlib = library; }
    // The article list's Open Info (its menu, the context menu, Return)
    // opens the panel for the selected article.
    void setArticleController(ArticleController* articles);
    // File › New Article… opens the panel for a hand entry.
    void setCommands(CommandRegistry* commands);

    // View mode for the article; nothing when the store does not hold it.
    void openInfoPanel(const ArticleKey& key);
    // Hand-entry mode: a new user article with the next free user number;
    // `path`, when given, is its PDF.
    void openInfoPanelForImport(const QString& path = QString());

    // The edit panel's three steps: fill the controls from a copy, write the
    // controls into a copy, and say why OK cannot store what they show
    // (empty when it can).
    void reset(const ArticleInfo& info);
    void apply(ArticleInfo& info) const;
    QString validate() const;
    // The hand entry the controls show.
    UserArticleEntry entry() const;

    // The panel's buttons.
    void okAction();
    void cancelAction();
    void editable(bool on);
    void refetchAndReload();
    void openFile();

    bool isUserImport() const { return UserImport; }
    bool isEditing() const;
    bool isRefetching() const { return refetching; }
    // The article as the panel was opened with it.
    const ArticleInfo& shownArticle() const { return article; }
    QTabWidget* tabs() const { return pages; }

Q_SIGNALS:
    // A re-fetch is over, whatever came of it.
    void refetchFinished(ArticleRefetch::Result::Outcome outcome);

protected:
    void done(int result) override;

private:
    void buildLayout();
    QWidget* buildArticlePage();
    QWidget* buildTextPage();
    QWidget* buildFilePage();
    QWidget* buildButtons();
    void begin();
    // Edit state, type and mode decide which controls can be changed and
    // which buttons show.
    void updateControls();
    // The path shown for a stored one: with copying on, the copy's place in
    // the paper folder; "none" without a PDF.
    static QString shownPath(const ArticleRecord& record);
    void showFileAttributes(const QString& path);
    void reloadInfo(const ArticleRefetch::Result& result);
    void tell(const QString& message, const QString& why);
    QList<QLineEdit*> textGroup() const;

    PMIDLibrary* PMIDlib = nullptr;
    ArticleInfo article;
    // The path the panel showed at opening; another one in FilePath is a
    // new PDF.
    QString openedPath;
    bool UserImport = false;
    bool refetching = false;
    // Lives while the panel is open: a re-fetch that answers after the
    // panel closed finds nobody to report to.
    std::unique_ptr<QObject> session;

    QTabWidget* pages = nullptr;
    QLineEdit* FilePath = nullptr;
    QLineEdit* SubmitDate = nullptr;
    QLineEdit* LastModifiedDate = nullptr;
    QLineEdit* FileSize = nullptr;
    QComboBox* Type = nullptr;
    QLineEdit* jID = nullptr;
    QLineEdit* OlvaneID = nullptr;
    QLineEdit* Author = nullptr;
    QLineEdit* Title = nullptr;
    QLineEdit* Journal = nullptr;
    QLineEdit* Volume = nullptr;
    QLineEdit* Number = nullptr;
    QLineEdit* Year = nullptr;
    QLineEdit* Page = nullptr;
    QPlainTextEdit* Abstract = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* EditButton = nullptr;
    QPushButton* RefetchReloadButton = nullptr;
    QPushButton* openFileButton = nullptr;
    QLabel* message = nullptr;
};
