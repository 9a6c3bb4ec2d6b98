/*
 * Keeps the mock game's settings for one session scope: native options, startup display mode,
 * chosen audio output and the list of outputs. Values persist in mock-state.json in the state
 * folder through readMockState and writeMockState; enter rebuilds the options for a new scope,
 * handle applies a game request and saves what it changed, and describe writes the current values
 * into a snapshot.
 */
#include "mocksettings.h"

#include "mockstate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace orvanel::mockcore {

namespace {

// Reads the process environment on each call, so a value is fetched anew every time it is needed.
QString environment(const char *name)
{
    return QProcessEnvironment::systemEnvironment().value(QLatin1String(name));
}

} // namespace

MockSettings::MockSettings(const MockBehaviour &behaviour, const QString &stateFolder)
    : behaviour(behaviour)
    , stateFile(stateFolder.isEmpty() ? QString() : QDir(stateFolder).filePath(QStringLiteral("mock-state.json")))
{
    const QJsonObject state = readState();
    fullscreen = state.value(QLatin1String("fullscreen")).toBool();
    selectedOutput = state.value(QLatin1String("output")).toString();
    outputsWarning = environment("ORVANEL_MOCK_OUTPUTS_WARNING");
    readOutputs();
    // Until a session opens a scope, the options are those the mock was started with.
    if (behaviour.nativeOptions)
        nativeOptions = QJsonDocument::fromJson(behaviour.nativeOptions->toUtf8()).object();
}

void MockSettings::enter(const QString &newScope, bool core, const QJsonObject &gameOptions)
{
    scope = newScope;
    coreScope = core;
    // Options are rebuilt in three layers, later ones winning key by key: start options,
    // gameOptions, then what is stored for this scope; start {"a":1}, game {"a":2,"b":1}, stored
    // {"b":3} give {"a":2,"b":3}, and with no layer at all the options stay unset.
    nativeOptions.reset();
    if (behaviour.nativeOptions)
        nativeOptions = QJsonDocument::fromJson(behaviour.nativeOptions->toUtf8()).object();
    const auto mergeOver = [this](const QJsonObject &values) {
        QJsonObject merged = nativeOptions.value_or(QJsonObject());
        for (auto it = values.begin(); it != values.end(); ++it)
            merged.insert(it.key(), it.value());
        nativeOptions = merged;
    };
    if (!gameOptions.isEmpty())
        mergeOver(gameOptions);
    const QJsonValue stored = readState().value(QLatin1String("nativeOptions")).toObject().value(scope);
    if (stored.isObject())
        mergeOver(stored.toObject());
}

void MockSettings::handle(const protocol::GameRequest &request)
{
    using protocol::GameRequest;
    switch (request.operation()) {
    case GameRequest::NATIVE_OPTIONS: {
        QJsonObject merged = nativeOptions.value_or(QJsonObject());
        // Text that is not a JSON object merges nothing, but the scope is still saved.
        QJsonObject changes = QJsonDocument::fromJson(QByteArray::fromStdString(request.native_options())).object();
        // linkedCabinets is copied to boards, so both keys are set.
        if (changes.contains(QLatin1String("linkedCabinets")))
            changes.insert(QStringLiteral("boards"), changes.value(QLatin1String("linkedCabinets")));
        // launch-options-dropped removes region and configuration before they are applied or
        // stored.
        if (behaviour.has("launch-options-dropped")) {
            changes.remove(QLatin1String("region"));
            changes.remove(QLatin1String("configuration"));
        }
        for (auto it = changes.begin(); it != changes.end(); ++it)
            merged.insert(it.key(), it.value());
        nativeOptions = merged;
        // Only the changes are stored for the scope, not the start or game options merged in
        // memory, so enter later layers them over a fresh base.
        QJsonObject scopes = readState().value(QLatin1String("nativeOptions")).toObject();
        QJsonObject stored = scopes.value(scope).toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            stored.insert(it.key(), it.value());
        scopes.insert(scope, stored);
        save({{QStringLiteral("nativeOptions"), scopes}});
        break;
    }
    case GameRequest::DISPLAY:
        fullscreen = request.fullscreen();
        save({{QStringLiteral("fullscreen"), fullscreen}});
        break;
    case GameRequest::OUTPUT:
        selectedOutput = QString::fromStdString(request.output_id());
        save({{QStringLiteral("output"), selectedOutput}});
        break;
    case GameRequest::OUTPUTS:
        // OUTPUTS rereads the list; nothing is saved.
        readOutputs();
        break;
    default:
        break;
    }
}

void MockSettings::describe(protocol::GameSnapshot &snapshot) const
{
    // Options appear only once some layer set them, and always pass through withBackend.
    if (nativeOptions)
        snapshot.set_native_options(QJsonDocument(withBackend(*nativeOptions)).toJson(QJsonDocument::Compact).toStdString());
    snapshot.set_startup_fullscreen(fullscreen);
    snapshot.set_selected_output(selectedOutput.toStdString());
    snapshot.set_outputs_warning(outputsWarning.toStdString());
    for (const auto &[id, name] : outputs) {
        protocol::AudioOutput *output = snapshot.add_outputs();
        output->set_id(id.toStdString());
        output->set_name(name.toStdString());
    }
    // The writable flags are set only in the core scope.
    if (coreScope) {
        snapshot.set_display_writable(!behaviour.has("display-readonly"));
        snapshot.mutable_audio()->set_writable(!behaviour.has("audio-readonly"));
    }
}

QJsonObject MockSettings::withBackend(QJsonObject options) const
{
    // Options that state what the choice comes to themselves keep it.
    if (!options.contains(QLatin1String("executionBackend")) || options.contains(QLatin1String("executionBackendEffective")))
        return options;
    const auto choice = [](const QJsonValue &value) {
        return value.isString() ? value.toString() : QString();
    };
    const QString own = choice(options.value(QLatin1String("executionBackend")));
    const QString core = coreScope ? QString()
                                   : choice(readState()
                                                .value(QLatin1String("nativeOptions"))
                                                .toObject()
                                                .value(QLatin1String("@core"))
                                                .toObject()
                                                .value(QLatin1String("executionBackend")));
    const bool available = !coreScope && nativeGames.contains(scope);
    // The choice falls from the options' own value to the one stored under "@core" (read only
    // outside the core scope) to a default: in game scope "g" with own "" and no @core value it is
    // "native" if g is in nativeGames, else "emulated", and executionBackendInherited is true.
    QString effective = !own.isEmpty() ? own : core;
    if (effective.isEmpty())
        effective = available ? QStringLiteral("native") : QStringLiteral("emulated");
    options.insert(QStringLiteral("executionBackendInherited"), own.isEmpty());
    options.insert(QStringLiteral("executionBackendEffective"), effective);
    options.insert(QStringLiteral("nativeAvailable"), available);
    return options;
}

QJsonObject MockSettings::readState() const
{
    return readMockState(stateFile);
}

void MockSettings::save(const QJsonObject &changes) const
{
    writeMockState(stateFile, changes);
}

void MockSettings::readOutputs()
{
    outputs.clear();
    QByteArray listed = environment("ORVANEL_MOCK_OUTPUTS").toUtf8();
    if (listed.isEmpty() && !behaviour.outputsFile.isEmpty()) {
        QFile file(behaviour.outputsFile);
        if (file.open(QIODevice::ReadOnly))
            listed = file.readAll();
    }
    // An unset variable with an unreadable file leaves listed empty; text that is not a JSON array
    // yields no outputs, and an entry without id or name gets an empty string there.
    for (const QJsonValue entry : QJsonDocument::fromJson(listed).array()) {
        const QJsonObject output = entry.toObject();
        outputs.append({output.value(QLatin1String("id")).toString(), output.value(QLatin1String("name")).toString()});
    }
}

} // namespace orvanel::mockcore
