/*
 * Settles where the program keeps its files: each folder is read from the user defaults, and only
 * when none is stored is a default derived and written back, so later starts read the same path.
 * The preference folder defaults to a place below home, and the cache and paper folders to places
 * below the preference folder. settleFolders also makes sure the cache folder and the paper
 * folder's User folder exist.
 */
#include "Folders.h"

#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

QString settlePreferenceDir(UserDefaults& defaults)
{
    QString folder = Settings::preferenceDir.read(defaults);
    if (folder.isNull()) {
        folder = QDir::homePath() + Settings::preferenceDirBelowHome;
        Settings::preferenceDir.write(folder, defaults);
    }
    return folder;
}

Folders settleFolders(UserDefaults& defaults)
{
    Folders folders;
    folders.preferenceDir = settlePreferenceDir(defaults);

    folders.cacheDir = Settings::cacheDir.read(defaults);
    if (folders.cacheDir.isNull()) {
        folders.cacheDir = folders.preferenceDir + Settings::cacheDirBelowPreferenceDir;
        Settings::cacheDir.write(folders.cacheDir, defaults);
    }
    createFoldersAlong(folders.cacheDir);

    folders.paperFolder = Settings::paperFolder.read(defaults);
    if (folders.paperFolder.isNull()) {
        folders.paperFolder = folders.preferenceDir + Settings::paperFolderBelowPreferenceDir;
        Settings::paperFolder.write(folders.paperFolder, defaults);
    }
    createFoldersAlong(folders.paperFolder + "/User");
    return folders;
}

void createFoldersAlong(const QString& path)
{
    // Errors are left to the readers and writers of each folder, which
    // report what they cannot do.
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Builds the path one level at a time from the root. For example, /a/b gives /a and then /a/b,
    // and each level that is missing is made.
    QString accumulated;
    for (const QString& component : components) {
        accumulated += QLatin1Char('/') + component;
        if (!QFileInfo::exists(accumulated))
            QDir().mkdir(accumulated);
    }
}
