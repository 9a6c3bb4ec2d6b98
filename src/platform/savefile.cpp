#include "savefile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace orvanel::platform {

namespace {

bool isSymbolicLink(const QString &path)
{
    return QFileInfo(path).isSymLink(); // the path itself, a dangling link included
}

bool discard(QSaveFile &file)
{
    file.cancelWriting();
    file.commit(); // closes without touching the target
    return false;
}

} // namespace

bool openSaveFile(QSaveFile &file)
{
    file.setDirectWriteFallback(false);
    if (isSymbolicLink(file.fileName()) || !file.open(QIODevice::WriteOnly))
        return false;
    // A link put in place while the file was being opened has been resolved already: the
    // replacement would land where it points.
    if (isSymbolicLink(file.fileName()))
        return discard(file);
    return true;
}

bool commitSaveFile(QSaveFile &file)
{
    if (!file.flush() || isSymbolicLink(file.fileName()))
        return discard(file);
    return file.commit();
}

} // namespace orvanel::platform
