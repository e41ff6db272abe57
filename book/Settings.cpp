#include "book/Settings.h"

#include "common/StormError.h"
#include "book/OptionsFile.h"

namespace Settings {

StoredOptions loadOptions(const QString &path)
{
    return OptionsFile(path).inputs();
}

bool saveOptions(const QString &path, const StoredOptions &options)
{
    OptionsFile file(path);
    file.setInputs(options);
    try {
        file.save();
    } catch (const StormError &) {
        return false;
    }
    return true;
}

} // namespace Settings
