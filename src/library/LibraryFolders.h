#pragma once

#include <QString>

class UserDefaults;

// Where the library lives as the user defaults say, read without changing
// anything: a folder setting that is missing gives the folder the start-up
// would settle on.
namespace LibraryFolders {

// "preferenceDir", else "<home>/Documents/Olvane".
QString preferenceDir(const UserDefaults& defaults);
// "cacheDir", else "<preference folder>/cache".
QString cacheDir(const UserDefaults& defaults);

} // namespace LibraryFolders
