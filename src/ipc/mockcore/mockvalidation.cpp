/*
 * Provides the mock core's validation work in two forms: helper commands, where the process runs
 * once and reports through stdout, stderr and its exit code, and service jobs, which return a JSON
 * answer or throw. Both forms share the same refusal rules, gameRefusal for games and
 * contentIdentity for media, so the two paths refuse the same inputs. Behaviour flags make them
 * refuse, hang or flood: a helper hang never ends, whereas a job hang ends when its stop token is
 * requested. runHelperCommand returns nullopt when no helper option applies, and runValidationJob
 * dispatches on the request's operation.
 */
#include "mockvalidation.h"

#include "platform/safeopen.h"
#include "servicecontext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include <cstdio>
#include <stdexcept>

namespace orvanel::mockcore {

using protocol::ServiceRequest;
using protocol::ServiceResource;

namespace {

constexpr qint64 kMaxIdentityBytes = 1024 * 1024;
// Large enough to exceed what a service may send, so that the front end's output and size limits
// are exercised.
constexpr qsizetype kFloodBytes = 2 * 1024 * 1024;

void writeAll(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // The flush pushes the bytes out even when the process is blocked or killed afterwards.
    std::fflush(stream);
}

[[noreturn]] void sleepForever()
{
    // Never returns, so the process runs until it is terminated from outside.
    for (;;)
        QThread::sleep(60);
}

// A job that hangs still ends when it is cancelled, as a slow core would.
void waitForStop(std::stop_token stop)
{
    // Polls every 5 ms, so a cancellation takes effect within about that time.
    while (!stop.stop_requested())
        QThread::msleep(5);
}

// Empty when the game is accepted, else the text a refusing core writes.
QString gameRefusal(const MockBehaviour &behaviour, const QString &gameDirectory, const QString &definition,
                    const QString &runtimeDirectory)
{
    // The checks run in a fixed order: a missing definition is reported before a missing runtime
    // directory, and both are reported before the validate-refuse flag.
    if (definition.isEmpty() || !QFileInfo(QDir(gameDirectory).filePath(definition)).isFile())
        return QStringLiteral("mock core: game definition missing: ") + definition;
    if (runtimeDirectory.isEmpty() || !QFileInfo(runtimeDirectory).isDir())
        return QStringLiteral("mock core: no runtime directory");
    if (behaviour.has("validate-refuse"))
        return QStringLiteral("mock core refused ") + definition;
    return {};
}

// Empty when the add-on may run its workers here, else the text a refusing core writes: a core
// starts an add-on's workers only with the front end's executable approval, and only for the
// manifest the front end admitted.
QString addonRefusal(const ServiceResource &addon, const QString &path)
{
    if (!addon.executable())
        return QStringLiteral("mock core: add-on without executable approval");
    QFile manifest;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Any failure to open or read manifest.json also counts as a mismatch; the comparison is
    // against the lowercase hex of the file's SHA-256.
    if (!platform::openFileForReading(manifest, QDir(path).filePath(QStringLiteral("manifest.json")))
        || !digest.addData(&manifest)
        || digest.result().toHex() != QByteArray::fromStdString(addon.manifest_sha256()))
        return QStringLiteral("mock core: add-on manifest is not the one approved");
    return {};
}

// The identity of the content at path; throws the text a core that does not recognise it writes
// (empty for probe-silent-fail).
QJsonObject contentIdentity(const MockBehaviour &behaviour, const QString &path)
{
    // The empty message makes fail write nothing to stderr, so the probe fails without any text.
    if (behaviour.has("probe-silent-fail"))
        throw std::runtime_error(std::string());
    const QFileInfo content(path);
    // A directory is identified by the "mock-identity.json" inside it, and a file by its own
    // contents.
    const QString source = content.isDir() ? QDir(path).filePath(QStringLiteral("mock-identity.json")) : path;
    QFile file;
    QByteArray bytes;
    if (platform::openFileForReading(file, source))
        bytes = file.read(kMaxIdentityBytes);
    // An unreadable file leaves bytes empty, which parses to no object and is reported as content
    // not recognised.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        throw std::runtime_error("mock core: content not recognised");

    QJsonObject identity = document.object();
    // The path is stored under the key the system uses, and only when the identity does not
    // already name one.
    const QString pathKey = behaviour.systemId == QLatin1String("igspc") ? QStringLiteral("workDirectory")
                                                                          : QStringLiteral("media");
    if (!identity.contains(pathKey))
        identity.insert(pathKey, path);
    if (behaviour.has("probe-other-media-key"))
        identity.insert(QStringLiteral("mediaKey"), identity.value(QLatin1String("mediaKey")).toString()
                                                        + QStringLiteral("-changed"));
    return identity;
}

QString argumentAfter(const QStringList &arguments, const QString &option, qsizetype offset)
{
    const qsizetype at = arguments.indexOf(option);
    // An offset of 1 is the next argument; with ["--orvanel-validate-game", "g", "d.json", "rt"],
    // offsets 1, 2 and 3 give "g", "d.json" and "rt", and a missing option or a list that is too
    // short gives an empty string.
    return at >= 0 && at + offset < arguments.size() ? arguments.at(at + offset) : QString();
}

int fail(const QString &message)
{
    if (!message.isEmpty())
        writeAll(stderr, message.toUtf8() + '\n');
    // The exit code 1 is returned whether or not a message was written.
    return 1;
}

int validateGame(const MockBehaviour &behaviour, const QStringList &arguments)
{
    const QString option = QStringLiteral("--orvanel-validate-game");
    const QString refusal = gameRefusal(behaviour, argumentAfter(arguments, option, 1),
                                        argumentAfter(arguments, option, 2), argumentAfter(arguments, option, 3));
    if (!refusal.isEmpty())
        return fail(refusal);
    // The hang and the flood happen only after the game has been accepted, so a refusal still
    // exits at once.
    if (behaviour.has("validate-hang"))
        sleepForever();
    if (behaviour.has("validate-flood"))
        writeAll(stdout, QByteArray(kFloodBytes, 'v'));
    return 0;
}

int probeExternal(const MockBehaviour &behaviour, const QStringList &arguments)
{
    if (behaviour.has("probe-hang"))
        sleepForever();
    // The flood replaces the identity entirely and still exits with 0.
    if (behaviour.has("probe-flood")) {
        writeAll(stdout, QByteArray(kFloodBytes, 'p'));
        return 0;
    }
    try {
        const QJsonObject identity = contentIdentity(behaviour, argumentAfter(arguments, QStringLiteral("--orvanel-probe-external"), 1));
        writeAll(stdout, QJsonDocument(identity).toJson(QJsonDocument::Compact) + '\n');
        return 0;
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }
}

QString runtimeResource(const ipc::ServiceContext &context)
{
    try {
        // A missing runtime resource becomes an empty path, which gameRefusal then reports as "no
        // runtime directory".
        return context.resourcePath("runtime", ServiceResource::CORE_RUNTIME);
    } catch (const std::exception &) {
        return {};
    }
}

// The answer of a flooding job: more metadata than a service may send.
QJsonObject flooded(QJsonObject answer)
{
    // A 2 Mi-character string makes the serialized answer larger than kFloodBytes.
    answer.insert(QStringLiteral("padding"), QString(kFloodBytes, QLatin1Char('f')));
    return answer;
}

} // namespace

std::optional<int> runHelperCommand(const MockBehaviour &behaviour, const QStringList &arguments)
{
    // Checked in this order, so a command line carrying both validate and probe options validates.
    if (arguments.contains(QLatin1String("--orvanel-validate-game")))
        return validateGame(behaviour, arguments);
    if (arguments.contains(QLatin1String("--orvanel-probe-external")))
        return probeExternal(behaviour, arguments);
    if (arguments.contains(QLatin1String("--orvanel-core-info"))
        && arguments.contains(QLatin1String("--runtime-directory"))) {
        const QString directory = argumentAfter(arguments, QStringLiteral("--runtime-directory"), 1);
        if (directory.isEmpty() || !QFileInfo(directory).isDir())
            return fail(QStringLiteral("mock core: no runtime directory"));
    }
    return std::nullopt;
}

QJsonObject runValidationJob(const MockBehaviour &behaviour, const ServiceRequest &request,
                             const ipc::ServiceContext &context, std::stop_token stop)
{
    switch (request.operation()) {
    case ServiceRequest::VALIDATE_GAME: {
        const ServiceResource &game = context.resource(request.resource_id(), ServiceResource::GAME_PACKAGE);
        const QString path = context.resourcePath(game.id(), ServiceResource::GAME_PACKAGE);
        const QString definition = QString::fromStdString(game.definition());
        // The refusal text becomes the job's error, the same text the helper command writes to
        // stderr.
        if (const QString refusal = gameRefusal(behaviour, path, definition, runtimeResource(context)); !refusal.isEmpty())
            throw std::runtime_error(refusal.toStdString());
        if (behaviour.has("validate-hang"))
            waitForStop(stop);
        const QJsonObject answer{{QStringLiteral("formatVersion"), 1},
                                 {QStringLiteral("valid"), true},
                                 {QStringLiteral("resourceId"), QString::fromStdString(game.id())},
                                 {QStringLiteral("path"), path},
                                 {QStringLiteral("definition"), definition}};
        return behaviour.has("validate-flood") ? flooded(answer) : answer;
    }
    case ServiceRequest::IDENTIFY_MEDIA: {
        // The hang comes before the identity is read, so a cancelled job still reports a refusal
        // when the content is not recognised.
        const QString path = context.resourcePath(request.resource_id(), ServiceResource::MEDIA);
        if (behaviour.has("probe-hang"))
            waitForStop(stop);
        const QJsonObject identity = contentIdentity(behaviour, path);
        return behaviour.has("probe-flood") ? flooded(identity) : identity;
    }
    case ServiceRequest::VALIDATE_ADDON: {
        const ServiceResource &addon = context.resource(request.resource_id(), ServiceResource::AOT_ADDON);
        const QString path = context.resourcePath(addon.id(), ServiceResource::AOT_ADDON);
        // The approval and digest checks come before validate-refuse, so an unapproved add-on is
        // reported as unapproved even when that flag is set.
        if (const QString refusal = addonRefusal(addon, path); !refusal.isEmpty())
            throw std::runtime_error(refusal.toStdString());
        if (behaviour.has("validate-refuse"))
            throw std::runtime_error("mock core refused the add-on");
        if (behaviour.has("validate-hang"))
            waitForStop(stop);
        const QJsonObject answer{{QStringLiteral("formatVersion"), 1},
                                 {QStringLiteral("valid"), true},
                                 {QStringLiteral("path"), path}};
        return behaviour.has("validate-flood") ? flooded(answer) : answer;
    }
    default:
        // Operations other than these three are refused by throwing.
        throw std::invalid_argument("Unsupported mock operation");
    }
}

} // namespace orvanel::mockcore
