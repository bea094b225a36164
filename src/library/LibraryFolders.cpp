/*
 * Resolves the preference and cache folders from the user defaults; the cache fallback is built on
 * the resolved preference folder, so an unset preferenceDir also moves the default cache.
 */
#include "library/LibraryFolders.h"

#include "platform/Settings.h"

#include <QDir>

namespace LibraryFolders {

QString preferenceDir(const UserDefaults& defaults)
{
    const QString folder = Settings::preferenceDir.read(defaults);
    // Only a null text counts as unset; an empty setting is returned as it is.
    return folder.isNull() ? QDir::homePath() + Settings::preferenceDirBelowHome : folder;
}

QString cacheDir(const UserDefaults& defaults)
{
    const QString folder = Settings::cacheDir.read(defaults);
    return folder.isNull() ? preferenceDir(defaults) + Settings::cacheDirBelowPreferenceDir
                           : folder;
}

} // namespace LibraryFolders
