/*
 * Each Settings entry whose wantsStartupDefault answers true gets its startupDefault written into
 * the store, and the result is that of the final synchronize.
 */
#include "StartupDefaults.h"

#include "platform/Settings.h"
#include "platform/UserDefaults.h"

bool establishStartupDefaults(UserDefaults& defaults)
{
    for (const Settings::Entry& key : Settings::everyKey()) {
        if (key.wantsStartupDefault(defaults))
            defaults.setObject(key.startupDefault, key.name);
    }
    return defaults.synchronize();
}
