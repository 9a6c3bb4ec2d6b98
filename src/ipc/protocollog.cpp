#include "protocollog.h"

#include <google/protobuf/stubs/logging.h>

#include <mutex>

namespace orvanel::ipc {

Q_LOGGING_CATEGORY(lcIpc, "orvanel.ipc")

namespace {

void forward(google::protobuf::LogLevel level, const char *filename, int line, const std::string &message)
{
    Q_UNUSED(filename);
    Q_UNUSED(line);
    const QString text = QString::fromStdString(message);
    switch (level) {
    case google::protobuf::LOGLEVEL_INFO:
        qCInfo(lcIpc).noquote() << text;
        break;
    case google::protobuf::LOGLEVEL_WARNING:
    case google::protobuf::LOGLEVEL_ERROR:
        // Errors here are about one message (a string that is not UTF-8): the caller reports the
        // failure itself, so this is a warning in our log.
        qCWarning(lcIpc).noquote() << text;
        break;
    default:
        // Fatal messages are followed by the runtime's own abort; we only make sure they are seen.
        qCCritical(lcIpc).noquote() << text;
        break;
    }
}

} // namespace

void installProtocolLogHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { google::protobuf::SetLogHandler(&forward); });
}

} // namespace orvanel::ipc
