/*
 * Reads the optional JSON set-up file that sits beside the mock core's program and folds its
 * members into a MockBehaviour. applySetupFile builds the path, readSetup opens and parses it
 * within a size cap, and each known member is type-checked before it is applied. A member is
 * applied only when no "--mock-…=" argument already set the same thing, while the fixture file
 * names give way to any value already present. Any unusable file or member ends in refuse, which
 * throws std::runtime_error naming the file.
 */
#include "mocksetup.h"

#include "platform/safeopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace orvanel::mockcore {
namespace {

// One byte beyond this cap is read so that an oversized file can be told apart from one of exactly
// 1 MiB.
constexpr qint64 kMaxSetupBytes = 1024 * 1024;

// Only the "--name=value" form counts: "--mock-service=input" matches the name "mock-service", but
// a bare "--mock-service" does not.
bool hasArgument(const QStringList &arguments, const char *name)
{
    const QString prefix = QStringLiteral("--") + QLatin1String(name) + QLatin1Char('=');
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            return true;
    }
    return false;
}

[[noreturn]] void refuse(const QString &file, const char *reason)
{
    throw std::runtime_error(("invalid set-up file " + file + ": " + QLatin1String(reason)).toStdString());
}

QJsonObject readSetup(const QString &file)
{
    QFile input;
    if (!platform::openFileForReading(input, file))
        refuse(file, "cannot open it");
    // Reading kMaxSetupBytes + 1 bytes means a size above the cap proves the file is larger than
    // allowed, without reading all of it.
    const QByteArray bytes = input.read(kMaxSetupBytes + 1);
    if (bytes.size() > kMaxSetupBytes)
        refuse(file, "too large");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A valid JSON array or scalar is refused as well, since every member is looked up by key.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse(file, "not a JSON object");
    return document.object();
}

} // namespace

void applySetupFile(MockBehaviour &behaviour, const QString &program, const QStringList &arguments)
{
    const QString file = program + QStringLiteral(".mock.json");
    // With no file the behaviour is left exactly as the environment and arguments made it.
    if (!QFileInfo(file).exists())
        return;
    const QJsonObject setup = readSetup(file);

    if (const QJsonValue service = setup.value(QLatin1String("service")); !service.isUndefined()) {
        if (!service.isString())
            refuse(file, "\"service\" must be a string");
        if (!hasArgument(arguments, "mock-service"))
            behaviour.inputService = service.toString() == QLatin1String("input");
    }
    if (const QJsonValue system = setup.value(QLatin1String("systemId")); !system.isUndefined()) {
        if (!system.isString())
            refuse(file, "\"systemId\" must be a string");
        if (!hasArgument(arguments, "mock-system"))
            behaviour.systemId = system.toString();
    }
    if (const QJsonValue flags = setup.value(QLatin1String("behaviour")); !flags.isUndefined()) {
        if (!flags.isArray())
            refuse(file, "\"behaviour\" must be a list of flags");
        if (!hasArgument(arguments, "mock-behaviour")) {
            // The flags join those already in the set, so the file can add flags but cannot remove
            // the environment's.
            for (const QJsonValue &flag : flags.toArray())
                behaviour.flags.insert(flag.toString());
        }
    }
    if (const QJsonValue capabilities = setup.value(QLatin1String("capabilities")); !capabilities.isUndefined()) {
        if (!capabilities.isObject())
            refuse(file, "\"capabilities\" must be an object");
        QStringList edits;
        const QJsonObject declared = capabilities.toObject();
        // Every entry is checked before the argument test, so a malformed capability refuses the
        // file even when "--mock-capabilities=" would override it; for example {"a": 1, "b": null}
        // becomes the edits "a:1" and "-b".
        for (auto it = declared.begin(); it != declared.end(); ++it) {
            if (it.value().isNull())
                edits.append(QLatin1Char('-') + it.key());
            else if (it.value().isDouble() && it.value().toDouble() >= 0)
                edits.append(it.key() + QLatin1Char(':') + QString::number(it.value().toInteger()));
            else
                refuse(file, "a capability is a version number or null");
        }
        if (!hasArgument(arguments, "mock-capabilities"))
            behaviour.capabilityEdits.append(edits);
    }
    if (const QJsonValue options = setup.value(QLatin1String("nativeOptions")); !options.isUndefined()) {
        if (!options.isObject())
            refuse(file, "\"nativeOptions\" must be an object");
        if (!hasArgument(arguments, "mock-native-options"))
            behaviour.nativeOptions = QString::fromUtf8(QJsonDocument(options.toObject()).toJson(QJsonDocument::Compact));
    }
    // The fixture files of a developer core's copy, beside it or relative to its folder; the
    // environment or the command line, when they name one, go first.
    for (const auto &[key, target] : {std::pair{"tools", &behaviour.toolsFile}, std::pair{"cards", &behaviour.cardsFile},
                                      std::pair{"outputs", &behaviour.outputsFile}}) {
        const QJsonValue named = setup.value(QLatin1String(key));
        // A target that is already non-empty came from the environment or the command line, and it
        // is kept; its member in the file is not type-checked.
        if (named.isUndefined() || !target->isEmpty())
            continue;
        if (!named.isString() || named.toString().isEmpty())
            refuse(file, "a fixture file is named by a non-empty string");
        *target = QFileInfo(file).dir().filePath(named.toString());
    }
    for (const auto &[key, target] : {std::pair{"hostRequirements", &behaviour.hostRequirements},
                                      std::pair{"dataSchemas", &behaviour.dataSchemas},
                                      std::pair{"aotAbi", &behaviour.aotAbi}}) {
        // These values are copied without a type check, and because contains is used, an explicit
        // null in the file still replaces the value.
        if (setup.contains(QLatin1String(key)))
            *target = setup.value(QLatin1String(key));
    }
}

} // namespace orvanel::mockcore
