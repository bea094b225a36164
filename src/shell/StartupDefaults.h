#pragma once

class UserDefaults;

// Writes the start-up default of every key in Settings that has one, each
// only when the user has no value of their own for it (Settings::Unset),
// then saves the store. Returns whether the save worked.
bool establishStartupDefaults(UserDefaults& defaults);
