#include "Folders.h"

#include "library/LibraryFolders.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

QString settlePreferenceDir(UserDefaults& defaults)
{
    const QString folder = LibraryFolders::preferenceDir(defaults);
    if (defaults.stringForKey("preferenceDir").isNull())
        defaults.setObject(folder, "preferenceDir");
    return folder;
}

Folders settleFolders(UserDefaults& defaults)
{
    Folders folders;
    folders.preferenceDir = settlePreferenceDir(defaults);

    folders.cacheDir = LibraryFolders::cacheDir(defaults);
    if (defaults.stringForKey("cacheDir").isNull())
        defaults.setObject(folders.cacheDir, "cacheDir");
    createFoldersAlong(folders.cacheDir);

    folders.paperFolder = defaults.stringForKey("paperFolder");
    if (folders.paperFolder.isNull()) {
        folders.paperFolder = folders.preferenceDir + "/Olvane paper";
        defaults.setObject(folders.paperFolder, "paperFolder");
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
