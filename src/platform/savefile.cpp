#include "savefile.h"

#include <QSaveFile>

namespace orvanel::platform {

bool commitSaveFile(QSaveFile &file)
{
    if (!file.flush()) {
        file.cancelWriting();
        file.commit(); // closes without touching the target
        return false;
    }
    return file.commit();
}

} // namespace orvanel::platform
