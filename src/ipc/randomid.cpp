/*
 * Makes random identifiers from fresh UUIDs, written as bare hexadecimal digits.
 */
#include "randomid.h"

#include <QUuid>

namespace orvanel::ipc {

QString randomHexId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace orvanel::ipc
