#include "Folders.h"

#include "library/LibraryFolders.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

QString settlePreferenceDir(UserDefaults& defaults)
{
    const QString folder = LibraryFolders::preferenceDir(defaults);
    if (Settings::preferenceDir.read(defaults).isNull())
        Settings::preferenceDir.write(folder, defaults);
    return folder;
}

Folders settleFolders(UserDefaults& defaults)
{
    Folders folders;
    folders.preferenceDir = settlePreferenceDir(defaults);

    folders.cacheDir = LibraryFolders::cacheDir(defaults);
    if (Settings::cacheDir.read(defaults).isNull())
        Settings::cacheDir.write(folders.cacheDir, defaults);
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
    QString accumulated;
    for (const QString& component : components) {
        accumulated += QLatin1Char('/') + component;
        if (!QFileInfo::exists(accumulated))
            QDir().mkdir(accumulated);
    }
}
