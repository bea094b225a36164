#include "library/LibraryFolders.h"

#include "platform/UserDefaults.h"

#include <QDir>

namespace LibraryFolders {

QString preferenceDir(const UserDefaults& defaults)
{
    const QString folder = defaults.stringForKey(QStringLiteral("preferenceDir"));
    return folder.isNull() ? QDir::homePath() + QStringLiteral("/Documents/Olvane") : folder;
}

QString cacheDir(const UserDefaults& defaults)
{
    const QString folder = defaults.stringForKey(QStringLiteral("cacheDir"));
    return folder.isNull() ? preferenceDir(defaults) + QStringLiteral("/cache") : folder;
}

} // namespace LibraryFolders
