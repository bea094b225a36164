#pragma once

#include <QString>

// Help › About Olvane: the program's name and version, what it is for, and
// its licence, told through the panels.
void showAboutOlvane();

// The version the build was made as (the CMake project's version).
QString olvaneVersion();
