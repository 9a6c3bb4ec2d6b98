/*
 * Lets the installed core a staged package belongs to judge it before publication.
 * validateWithCore builds one NativeValidation, which reads the library registry once into
 * packages and then branches on the manifest kind. A core package is checked through its runtime
 * and input services and must keep validating old games and external media. A game package or AOT
 * add-on is handed to the first installed core that fits. Each core is reached through helper
 * command lines via runCoreValidator, or through an ipc::ServiceClient when its capabilities
 * declare service.initialization version 1; askService wraps those calls so that a silent refusal
 * still reads as a failure.
 */
#include "nativevalidation.h"

#include "aotaddon.h"
#include "aotverification.h"
#include "storage/frontenddocumentstore.h"
#include "compatibility.h"
#include "contentidentity.h"
#include "coreserviceagreement.h"
#include "gameinformation.h"
#include "ipc/compatibility.h"
#include "ipc/serviceenvironment.h"
#include "library.h"
#include "manifest.h"
#include "packageerror.h"
#include "platform/privatetemporaryfolder.h"
#include "validation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcPackages)

namespace orvanel::packages {

using protocol::ServiceRequest;
using protocol::ServiceResource;

namespace {

QString joined(const QString &directory, const QString &relative)
{
    // cleanPath resolves "." and ".." segments as text, e.g. "pkg" plus "bin/../run" gives
    // "pkg/run"; an empty relative part gives the directory itself.
    return QDir::cleanPath(directory + QLatin1Char('/') + relative);
}

QJsonObject manifestOf(const QJsonObject &record)
{
    // A record without a "manifest" object yields an empty object, which callers treat as absent.
    return record.value(QLatin1String("manifest")).toObject();
}

bool isKind(const QJsonObject &manifest, const char *kind)
{
    // The kind is compared to a JSON string, so a missing or non-string kind never matches.
    return manifest.value(QLatin1String("kind")) == QJsonValue(QLatin1String(kind));
}

// A validation service set up for one core: its runtime directory, no state, nothing of the user's.
protocol::ServiceInitialize validationSetup(const QString &runtimeDirectory)
{
    return ipc::makeServiceInitialize(protocol::ServiceInitialize::VALIDATION, runtimeDirectory, QString(), QString(),
                                      platform::temporaryFolder(), false);
}

// A service that refuses without saying why must not read as a success to whoever shows the
// message: it fails like a helper that refused in silence.
template <typename Call>
auto askService(Call &&call) -> decltype(call())
{
    try {
        return call();
    } catch (const std::exception &error) {
        // Only an exception with an empty message is replaced; any other, Error included,
        // propagates unchanged. The replacement is the helper failure prefix with nothing after
        // it.
        if (*error.what() == '\0')
            throw Error(QStringLiteral("Core validation failed: "));
        throw;
    }
}

// One run of validateWithCore.
class NativeValidation
{
public:
    NativeValidation(const QString &libraryRoot, const Manifest &manifest, const QString &directory,
                     std::stop_token stop, const ValidationProgress &progress, const NativeValidationLimits &limits)
        // Only the registry and package directories are read: no publisher keys are needed.
        : library(libraryRoot, QJsonObject())
        , manifest(manifest)
        , directory(directory)
        , stop(std::move(stop))
        , progress(progress)
        , limits(limits)
    {
    }

    void run();

private:
    void validateCore();
    void revalidateGames(const QString &runtimeProgram, const QString &runtimeDirectory, ipc::ServiceClient *service);
    void reidentifyExternalGames(const QString &runtimeProgram, const QString &runtimeDirectory,
                                 ipc::ServiceClient *service);
    void validateGame();
    void validateAddon();
    QJsonObject fittingCore() const;
    void report(const QString &label, int current, int total) const;
    void logFinished() const;

    Library library;
    // These are references, not copies: manifest, progress and limits belong to the caller of
    // validateWithCore and must outlive the run.
    const Manifest &manifest;
    const QString directory;
    const std::stop_token stop;
    const ValidationProgress &progress;
    const NativeValidationLimits &limits;
    // The registry's "packages" object, filled once by run and read by every later step. It is
    // keyed by package id, and each value is a record holding a "manifest".
    QJsonObject packages;
    // Started in run; logFinished reports its elapsed time for the whole validation.
    QElapsedTimer clock;
    int runNumber = 0; // one count for every resource a core update registers on its runtime service
};

void NativeValidation::run()
{
    clock.start();
    // The first report, with an empty label and 0 of 0, marks the start.
    report(QString(), 0, 0);
    packages = library.readRegistry().value(QLatin1String("packages")).toObject();
    // Any kind other than core or resource goes through validateGame, an unknown kind included.
    if (manifest.kind == u"core")
        validateCore();
    else if (manifest.kind == u"resource")
        validateAddon();
    else
        validateGame();
}

void NativeValidation::validateCore()
{
    const QJsonObject &json = manifest.json;
    // The core's host requirements are checked first; a non-empty message aborts before any of the
    // core's programs runs.
    if (const QString error = compat::frontendRequirementError(json.value(QLatin1String("hostRequirements")).toObject());
        !error.isEmpty())
        throw Error(error);
    const QJsonObject services = json.value(QLatin1String("services")).toObject();
    // This also throws for an unsupported capability version, still before anything is started.
    const bool usesService = requireServiceInitialization(json.value(QLatin1String("capabilities")).toObject());
    const QString runtimeDirectory = joined(directory, json.value(QLatin1String("runtimeDirectory")).toString());

    CoreServiceAgreement agreement(manifest);
    // The runtime service stays for the installed games and media of this update; the input
    // service is closed as soon as it has described itself.
    std::unique_ptr<ipc::ServiceClient> runtimeService;
    // The runtime service is asked first. The third client argument is true only for input.
    for (const QString &service : {QStringLiteral("runtime"), QStringLiteral("input")}) {
        // Each service's program must be a reference the manifest declares; this lookup runs in
        // both modes.
        const QString program = requireDeclaredReference(manifest, directory, services.value(service).toString());
        if (!usesService) {
            // In helper mode the program prints its descriptor when run with the info switch,
            // within describeMs.
            const QByteArray output = runCoreValidator(
                program, {QStringLiteral("--orvanel-core-info"), QStringLiteral("--runtime-directory"), runtimeDirectory},
                stop, limits.describeMs, limits.helper);
            agreement.addService(service, parseCoreDescriptor(output));
            continue;
        }
        // The client is created inside askService, so a construction failure with an empty message
        // still surfaces as a core validation failure.
        auto client = askService([&] {
            return std::make_unique<ipc::ServiceClient>(program, manifest.systemId, service == u"input",
                                                        validationSetup(runtimeDirectory), stop, limits.service);
        });
        // The descriptor is read before VALIDATE_RUNTIME runs, but enters the agreement only after
        // that job succeeds.
        const QJsonObject descriptor = client->coreDescriptor();
        askService([&] { client->operation(ServiceRequest::VALIDATE_RUNTIME, {}, {}, stop, limits.describeMs); });
        agreement.addService(service, descriptor);
        // Only the runtime client is kept; the input client is destroyed at the end of its
        // iteration, which closes that service.
        if (service == u"runtime")
            runtimeService = std::move(client);
    }
    // Both descriptors must already be in the agreement, so the manifest comparison runs after the
    // loop.
    agreement.requireManifestMatch();

    // Built with joined because the reference was already checked by requireDeclaredReference in
    // the loop.
    const QString runtimeProgram = joined(directory, services.value(QLatin1String("runtime")).toString());
    // In helper mode runtimeService is null, and both steps fall back to command lines.
    revalidateGames(runtimeProgram, runtimeDirectory, runtimeService.get());
    reidentifyExternalGames(runtimeProgram, runtimeDirectory, runtimeService.get());
    // Released explicitly so the runtime service is closed before the finish is logged.
    runtimeService.reset();
    logFinished();
}

void NativeValidation::revalidateGames(const QString &runtimeProgram, const QString &runtimeDirectory,
                                       ipc::ServiceClient *service)
{
    // Only the games the installed version supported: a first installation asks about none.
    const QJsonObject previous = manifestOf(packages.value(manifest.packageId).toObject());
    QList<QJsonObject> games;
    for (auto it = packages.begin(); !previous.isEmpty() && it != packages.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        const QJsonObject game = manifestOf(record);
        // A game counts when it names this core and gameCoreMismatch finds no objection between it
        // and the old core manifest; the staged manifest plays no part in this selection.
        if (isKind(game, "game") && game.value(QLatin1String("coreId")) == QJsonValue(manifest.coreId)
            && gameCoreMismatch(previous, game).isEmpty())
            games.append(record);
    }

    for (qsizetype i = 0; i < games.size(); ++i) {
        const QJsonObject stored = manifestOf(games.at(i));
        report(stored.value(QLatin1String("name")).toString(), int(i + 1), int(games.size()));
        QElapsedTimer gameClock;
        gameClock.start();
        // The stored manifest is serialised compactly and parsed again, so each game is handled as
        // a full Manifest.
        const Manifest game = Manifest::parse(QJsonDocument(stored).toJson(QJsonDocument::Compact), true);
        const QString gameDirectory = library.packageDirectory(games.at(i));
        // Game information is read before the core is asked, so a broken game package fails
        // without starting the core.
        readGameInformation(game, gameDirectory);
        const QString definition = stored.value(QLatin1String("definition")).toString();
        if (!service) {
            runCoreValidator(runtimeProgram,
                             {QStringLiteral("--orvanel-validate-game"), gameDirectory, definition, runtimeDirectory},
                             stop, limits.gameMs, limits.helper);
        } else {
            // Ids stay unique across the games and media of one run because all of them stay
            // registered on the same service, e.g. two games and then one medium give game-1,
            // game-2 and media-3.
            const QString id = QStringLiteral("game-") + QString::number(++runNumber);
            askService([&] {
                service->registerResource(id, ServiceResource::GAME_PACKAGE, gameDirectory, definition, stop);
                service->operation(ServiceRequest::VALIDATE_GAME, id.toStdString(), {}, stop, limits.gameMs);
            });
        }
        qCInfo(lcPackages).noquote() << "Native game validation" << game.packageId << gameClock.elapsed() << "ms";
    }
}

void NativeValidation::reidentifyExternalGames(const QString &runtimeProgram, const QString &runtimeDirectory,
                                               ipc::ServiceClient *service)
{
    // Only an update that replaces an installed version checks external games; a first
    // installation returns here.
    if (manifestOf(packages.value(manifest.packageId).toObject()).isEmpty())
        return;
    QString storeError;
    const QJsonObject document = FrontendDocumentStore().read(kExternalContentKey, &storeError);
    // Any store error aborts the update rather than skipping the check.
    if (!storeError.isEmpty())
        throw Error(QStringLiteral("Cannot verify external game references: ") + storeError);

    const QJsonObject registrations = externalGames(document);
    // For systemId "igspc" the helper probe also receives the runtime directory.
    const bool igspc = manifest.systemId == u"igspc";
    for (auto it = registrations.begin(); it != registrations.end(); ++it) {
        const QJsonObject registration = it.value().toObject();
        // Registrations of other cores or other systems are skipped.
        if (registration.value(QLatin1String("coreId")) != QJsonValue(manifest.coreId)
            || registration.value(QLatin1String("systemId")) != QJsonValue(manifest.systemId))
            continue;
        const QString gameId = registration.value(QLatin1String("gameId")).toString();
        // An installed game package is that game's active source; its media is not asked about.
        bool installed = false;
        // The search stops at the first installed game package with the same game id.
        for (auto record = packages.begin(); record != packages.end() && !installed; ++record) {
            const QJsonObject installedManifest = manifestOf(record.value().toObject());
            installed = isKind(installedManifest, "game")
                && installedManifest.value(QLatin1String("gameId")) == QJsonValue(gameId);
        }
        const QString path = contentPathFor(registration, manifest.systemId);
        // A registration is skipped when an installed package serves the game, when no content
        // path is known, or when the media is no longer on disk; a missing file is not a failure.
        if (installed || path.isEmpty() || !QFileInfo::exists(path))
            continue;

        report(gameId, 0, 0);
        QJsonObject identity;
        if (!service) {
            QStringList arguments{QStringLiteral("--orvanel-probe-external"), path};
            if (igspc)
                arguments.append(runtimeDirectory);
            // Helper output that is not a JSON object gives an empty identity, which then fails
            // the check below.
            identity = QJsonDocument::fromJson(runCoreValidator(runtimeProgram, arguments, stop, limits.mediaMs,
                                                                limits.helper)).object();
        } else {
            const QString id = QStringLiteral("media-") + QString::number(++runNumber);
            identity = askService([&] {
                service->registerResource(id, ServiceResource::MEDIA, path, QString(), stop);
                return service->operation(ServiceRequest::IDENTIFY_MEDIA, id.toStdString(), {}, stop, limits.mediaMs);
            });
        }
        // The new core must report the same game id and media key the registration stored; any
        // difference blocks the update and names the game.
        require(identity.value(QLatin1String("gameId")) == QJsonValue(gameId)
                    && identity.value(QLatin1String("mediaKey")) == registration.value(QLatin1String("mediaKey")),
                QStringLiteral("Core update changes support for external game: ") + gameId);
    }
}

void NativeValidation::validateGame()
{
    // A game is validated alone, so progress reads 1 of 1.
    report(manifest.json.value(QLatin1String("name")).toString(), 1, 1);
    readGameInformation(manifest, directory);
    const QJsonObject core = fittingCore();
    // When no installed core fits, nothing can judge the game, and it passes once its own
    // information has been read.
    if (core.isEmpty()) {
        logFinished();
        return;
    }
    const QJsonObject coreManifest = manifestOf(core);
    const QString coreDirectory = library.packageDirectory(core);
    const QString runtimeProgram = joined(
        coreDirectory, coreManifest.value(QLatin1String("services")).toObject().value(QLatin1String("runtime")).toString());
    const QString runtimeDirectory = joined(coreDirectory, coreManifest.value(QLatin1String("runtimeDirectory")).toString());
    const QString definition = manifest.json.value(QLatin1String("definition")).toString();

    // The capability comes from the installed core's manifest, not from the staged game.
    if (!requireServiceInitialization(coreManifest.value(QLatin1String("capabilities")).toObject())) {
        runCoreValidator(runtimeProgram, {QStringLiteral("--orvanel-validate-game"), directory, definition, runtimeDirectory},
                         stop, limits.gameMs, limits.helper);
    } else {
        protocol::ServiceInitialize setup = validationSetup(runtimeDirectory);
        // In service mode the game travels in the setup as resource "game", which the operation
        // then names, so no registerResource call is needed.
        ipc::addServiceResource(setup, QStringLiteral("game"), ServiceResource::GAME_PACKAGE, directory, definition);
        askService([&] {
            // The service lives only inside the lambda, so it is closed as soon as validation
            // returns or throws.
            ipc::ServiceClient service(runtimeProgram, manifest.systemId, false, setup, stop, limits.service);
            service.operation(ServiceRequest::VALIDATE_GAME, "game", {}, stop, limits.gameMs);
        });
    }
    logFinished();
}

void NativeValidation::validateAddon()
{
    // Resources other than AOT add-ons need no native check.
    if (manifest.resourceSubtype != u"aot-addon")
        return;
    const AotAddon addon = parseAotAddon(manifest.json);
    // An empty key document stands for the pinned publisher keys.
    verifyAotPayload(directory, manifest.digest, true, addon.abi, QJsonObject(), false, stop);

    const QJsonObject core = fittingCore();
    // Without a fitting core, the add-on is accepted on payload verification alone.
    if (core.isEmpty()) {
        logFinished();
        return;
    }
    const QJsonObject coreManifest = manifestOf(core);
    const QString coreDirectory = library.packageDirectory(core);
    protocol::ServiceInitialize setup
        = validationSetup(joined(coreDirectory, coreManifest.value(QLatin1String("runtimeDirectory")).toString()));
    ipc::addServiceResource(setup, QStringLiteral("addon"), ServiceResource::AOT_ADDON, directory, QString());
    // The entry just added is taken as the last resource; the manifest hash and the executable
    // flag are set on that entry.
    ServiceResource *resource = setup.mutable_resources(setup.resources_size() - 1);
    resource->set_manifest_sha256(manifest.digest.toStdString());
    resource->set_executable(true);
    // Add-ons are always validated through the unified service; a core without one fails to start it.
    const QString runtimeProgram = joined(
        coreDirectory, coreManifest.value(QLatin1String("services")).toObject().value(QLatin1String("runtime")).toString());
    askService([&] {
        ipc::ServiceClient service(runtimeProgram, manifest.systemId, false, setup, stop, limits.service);
        service.operation(ServiceRequest::VALIDATE_ADDON, "addon", {}, stop, limits.gameMs);
    });
}

QJsonObject NativeValidation::fittingCore() const
{
    // Returns the first matching record in the registry's key order, or an empty object when no
    // installed core fits. gameCoreMismatch receives the core manifest first and the staged
    // manifest second.
    for (auto it = packages.begin(); it != packages.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        const QJsonObject core = manifestOf(record);
        if (isKind(core, "core") && core.value(QLatin1String("coreId")) == QJsonValue(manifest.coreId)
            && gameCoreMismatch(core, manifest.json).isEmpty())
            return record;
    }
    return {};
}

void NativeValidation::report(const QString &label, int current, int total) const
{
    // An empty progress function is allowed and simply not called.
    if (progress)
        progress(label, current, total);
}

void NativeValidation::logFinished() const
{
    qCInfo(lcPackages).noquote() << "Native validation" << manifest.packageId << clock.elapsed() << "ms";
}

} // namespace

void validateWithCore(const QString &libraryRoot, const Manifest &manifest, const QString &directory,
                      std::stop_token stop, const ValidationProgress &progress, const NativeValidationLimits &limits)
{
    // The object is a temporary, so each call gets one run and no state is shared between calls.
    NativeValidation(libraryRoot, manifest, directory, std::move(stop), progress, limits).run();
}

bool requireServiceInitialization(const QJsonObject &capabilities)
{
    // Absent means the core uses helper command lines; any present value that jsonNumberEquals
    // does not take as 1 throws.
    const QJsonValue version = capabilities.value(QLatin1String("service.initialization"));
    if (version.isUndefined())
        return false;
    require(jsonNumberEquals(version, 1), QStringLiteral("Unsupported core service.initialization capability version"));
    return true;
}

QByteArray runCoreValidator(const QString &program, const QStringList &arguments, std::stop_token stop, int timeoutMs,
                            const HelperLimits &limits)
{
    static const HelperMessages messages{QStringLiteral("Cannot start the core validator: "),
                                         QStringLiteral("Operation cancelled"), QStringLiteral("Core validation timed out"),
                                         QStringLiteral("Core validator output exceeds limit")};
    const HelperOutcome outcome = runHelperProcess(program, arguments, std::move(stop), timeoutMs, messages, limits);
    // errorHead is decoded as UTF-8 and appended, so an empty standard error gives the bare
    // prefix, the same text askService uses for silent refusals.
    require(outcome.succeeded, QStringLiteral("Core validation failed: ") + QString::fromUtf8(outcome.errorHead));
    return outcome.output;
}

} // namespace orvanel::packages
