/*
 * Prepares what a core started in service mode receives. serviceEnvironment copies this process's
 * environment, removes the session, core identity, overlay, capture and diagnostic variables, and
 * adds the service endpoint and token. makeServiceInitialize and addServiceResource build the
 * ServiceInitialize message, making every path absolute and skipping resources with an empty path.
 * clearSessionEnvironment unsets the session variables in this process itself.
 */
#include "serviceenvironment.h"

#include <QDir>
#include <QFileInfo>

namespace orvanel::ipc {
namespace {

// Differs from kSessionVariables by also listing ORVANEL_CORE_ID, ORVANEL_CORE_NAME and
// ORVANEL_PROTOCOL_VERSION, so a service child does not inherit the front end's core identity.
const char *const kServiceRemoved[] = {
    "ORVANEL_GAME_ENDPOINT",   "ORVANEL_GAME_TOKEN",      "ORVANEL_GAME_PACKAGE",       "ORVANEL_GAME_WORK",
    "ORVANEL_GAME_STATE",      "ORVANEL_GAME_PROVIDERS",  "ORVANEL_INPUT_ENDPOINT",     "ORVANEL_INPUT_TOKEN",
    "ORVANEL_INPUT_PACKAGE",   "ORVANEL_INPUT_STATE",     "ORVANEL_INPUT_CONTEXT",      "ORVANEL_SESSION_ENDPOINT",
    "ORVANEL_SESSION_TOKEN",   "ORVANEL_CORE_ID",         "ORVANEL_CORE_NAME",          "ORVANEL_PROTOCOL_VERSION",
    "ORVANEL_OVERLAY_FILE",    "ORVANEL_CAPTURE_DIR",     "ORVANEL_DIAGNOSTIC_ROOT",    "ORVANEL_DIAGNOSTIC_SESSION",
    "ORVANEL_DIAGNOSTIC_DIR",
};

// The core's identity variables stay: they describe the front end's own launch, not a session.
const char *const kSessionVariables[] = {
    "ORVANEL_GAME_ENDPOINT",   "ORVANEL_GAME_TOKEN",     "ORVANEL_GAME_PACKAGE",    "ORVANEL_GAME_WORK",
    "ORVANEL_GAME_STATE",      "ORVANEL_GAME_PROVIDERS", "ORVANEL_INPUT_ENDPOINT",  "ORVANEL_INPUT_TOKEN",
    "ORVANEL_INPUT_PACKAGE",   "ORVANEL_INPUT_STATE",    "ORVANEL_INPUT_CONTEXT",   "ORVANEL_SESSION_ENDPOINT",
    "ORVANEL_SESSION_TOKEN",   "ORVANEL_OVERLAY_FILE",   "ORVANEL_CAPTURE_DIR",     "ORVANEL_DIAGNOSTIC_ROOT",
    "ORVANEL_DIAGNOSTIC_SESSION", "ORVANEL_DIAGNOSTIC_DIR",
};

// Empty stays empty, so optional fields remain unset. Relative paths resolve against the working
// directory and cleanPath drops "." and ".." segments and trailing slashes: "../tmp/x/" run from
// /work/app gives "/work/tmp/x".
std::string absoluteUtf8(const QString &path)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
}

} // namespace

QProcessEnvironment serviceEnvironment(const QString &endpoint, const QString &token)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : kServiceRemoved)
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("ORVANEL_SERVICE_ENDPOINT"), endpoint);
    environment.insert(QStringLiteral("ORVANEL_SERVICE_TOKEN"), token);
    return environment;
}

protocol::ServiceInitialize makeServiceInitialize(protocol::ServiceInitialize_Usage usage, const QString &runtimePath,
                                                  const QString &contentPath, const QString &stateRoot,
                                                  const QString &temporaryRoot, bool inputProviders)
{
    protocol::ServiceInitialize initialize;
    initialize.set_usage(usage);
    initialize.set_input_providers(inputProviders);
    // Set even when empty, and INITIALIZE then refuses it because temporary_root is required.
    initialize.set_temporary_root(absoluteUtf8(temporaryRoot));
    if (!stateRoot.isEmpty())
        initialize.set_state_root(absoluteUtf8(stateRoot));
    // Both get an empty definition; an empty runtimePath or contentPath omits that resource
    // entirely.
    addServiceResource(initialize, QStringLiteral("runtime"), protocol::ServiceResource::CORE_RUNTIME, runtimePath, {});
    addServiceResource(initialize, QStringLiteral("content"), protocol::ServiceResource::CONTENT, contentPath, {});
    return initialize;
}

void addServiceResource(protocol::ServiceInitialize &initialize, const QString &id, protocol::ServiceResource_Kind kind,
                        const QString &path, const QString &definition)
{
    if (path.isEmpty())
        return;
    protocol::ServiceResource *resource = initialize.add_resources();
    resource->set_id(id.toStdString());
    resource->set_kind(kind);
    resource->set_path_utf8(absoluteUtf8(path));
    resource->set_definition(definition.toStdString());
}

void clearSessionEnvironment()
{
    for (const char *name : kSessionVariables)
        qunsetenv(name);
}

} // namespace orvanel::ipc
