/*
 * Parses and validates the "aot" contract of an AOT add-on manifest into an AotAddon, refusing
 * anything unexpected with std::invalid_argument through requireArgument and the other validation
 * helpers. parseAotAddon checks the manifest header, then the ABI, the format capability, the
 * media identity with its boot addresses and game IDs, then each target through parseTarget, and
 * last the whole file list. parseTarget reads the already parsed ABI version and media ID from the
 * add-on, so both must be filled before the targets are parsed. After parsing, payloadFor and
 * abiMismatch match the add-on against a core's ABI and the running platform.
 */
#include "aotaddon.h"

#include "packageerror.h"
#include "validation.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace orvanel::packages {

namespace {

// Builds a QString from a Latin-1 literal, for the field lists given to requireExactFields and for
// the names in error messages.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

quint32 bootAddress(const QJsonValue &value)
{
    // A non-numeric value reads as -1 here, and isDouble refuses it anyway; the address must be a
    // whole multiple of 4 below 67108864, so 4096 passes, 4098 fails on the remainder and 4096.5
    // on the floor test.
    const double number = value.toDouble(-1);
    requireArgument(value.isDouble() && number >= 0 && number < 67108864 && std::floor(number) == number
                        && std::fmod(number, 4) == 0,
                    QStringLiteral("Invalid AOT boot address"));
    // The range check above keeps this conversion within quint32.
    return quint32(number);
}

bool isWorkerPath(const QString &worker, const QString &os)
{
    // The pattern anchors the whole string with \A and \z and allows 1 to 240 letters, digits,
    // dots, underscores, hyphens and slashes after the platform directory; being static, it is
    // built once.
    static const QRegularExpression pattern(QStringLiteral("\\Apayload/(linux|windows)/[a-zA-Z0-9._/-]{1,240}\\z"));
    // The pattern accepts either platform directory, so the prefix test ties the path to this
    // target's own os, and ".." is refused separately because the character class allows dots:
    // "payload/linux/bin/worker" passes for "linux" and fails for "windows".
    return worker.startsWith(QStringLiteral("payload/") + os + u'/') && !worker.contains(QLatin1String(".."))
           && pattern.match(worker).hasMatch();
}

// The declared payload file of one target must be listed in "files" exactly once, with the
// executable flag and (for a bundle blob) the inventory the bundle states.
void checkPayloadFile(const QJsonArray &files, const QString &payloadFile, const std::optional<AotBundle> &bundle)
{
    // Counts the entries with this path; the loop always runs to the end, so a second entry with
    // the same path is refused on its ++matches.
    int matches = 0;
    for (const QJsonValue element : files) {
        const QJsonObject file = element.toObject();
        if (file.value(QLatin1String("path")).toString() != payloadFile)
            continue;
        // A plain worker must be flagged executable true and a compressed blob executable false; a
        // missing flag is an undefined value and matches neither.
        requireArgument(file.value(QLatin1String("executable")) == QJsonValue(!bundle.has_value()),
                        QStringLiteral("Invalid AOT payload executable flag"));
        if (bundle) {
            // The listed size and hash must equal the bundle's compressed ones, so the file list
            // and the bundle index describe the same blob.
            requireArgument(file.value(QLatin1String("size")).toDouble(-1) == double(bundle->compressedSize)
                                && file.value(QLatin1String("sha256")).toString().toLatin1() == bundle->compressedSha256,
                            QStringLiteral("AOT blob inventory mismatch"));
        }
        requireArgument(++matches == 1, QStringLiteral("Duplicate AOT worker file"));
    }
    // Refused when no entry names the file at all.
    requireArgument(matches > 0, QStringLiteral("AOT worker is not a declared payload"));
}

AotPlatformPayload parseTarget(const QJsonValue &value, const AotAddon &addon, const QJsonArray &files,
                               QSet<QString> &platforms)
{
    requireArgument(value.isObject(), QStringLiteral("Invalid AOT platform"));
    const QJsonObject target = value.toObject();
    // "bundle" is optional, so it joins the exact field list only when present; any other extra
    // field is still refused.
    QStringList fields{key("os"), key("arch"), key("worker"), key("buildId"), key("source")};
    if (target.contains(QLatin1String("bundle")))
        fields.append(key("bundle"));
    requireExactFields(target, fields, QStringLiteral("AOT platform"));

    AotPlatformPayload payload;
    payload.os = target.value(QLatin1String("os")).toString();
    payload.arch = target.value(QLatin1String("arch")).toString();
    // Only x86_64 is accepted, so each os can appear at most once, which the platforms set
    // enforces across the targets of one manifest.
    requireArgument((payload.os == u"linux" || payload.os == u"windows") && payload.arch == u"x86_64",
                    QStringLiteral("Unsupported AOT platform or architecture"));
    requireArgument(!platforms.contains(payload.os), QStringLiteral("Duplicate AOT platform"));
    // platforms is shared with the caller's loop; with two targets, the second must name the other
    // os.
    platforms.insert(payload.os);
    payload.worker = target.value(QLatin1String("worker")).toString();
    requireArgument(isWorkerPath(payload.worker, payload.os), QStringLiteral("Invalid AOT worker path"));

    if (target.contains(QLatin1String("bundle"))) {
        const QJsonValue bundle = target.value(QLatin1String("bundle"));
        // addon.abi must already be parsed here: a bundled worker is accepted only under ABI
        // version 2.
        requireArgument(addon.abi.version == 2 && bundle.isObject(), QStringLiteral("Compressed AOT requires execution ABI2"));
        payload.bundle = AotBundle::parse(bundle.toObject());
        // The bundle must hold exactly one entry, the declared worker itself, labelled with the
        // add-on's media ID, so that entryFor with the media ID finds this worker.
        requireArgument(payload.bundle->entries.size() == 1 && payload.bundle->entries.front().path == payload.worker
                            && payload.bundle->entries.front().id == addon.mediaId,
                        QStringLiteral("Independent AOT bundle must contain only its declared worker"));
    }
    // For a bundle the blob is the file that must appear in "files"; the worker path is not
    // collected as a payload, so listing it as a file would be refused by the final file check in
    // parseAotAddon.
    checkPayloadFile(files, payload.bundle ? payload.bundle->blob : payload.worker, payload.bundle);

    // The build ID must be 64 hex digits, and the provenance object must carry exactly the four
    // named fields.
    payload.buildId = requireHexString(target.value(QLatin1String("buildId")), 64, QStringLiteral("AOT worker build identity"));
    const QJsonValue source = target.value(QLatin1String("source"));
    requireArgument(source.isObject(), QStringLiteral("Missing AOT code provenance"));
    payload.source = source.toObject();
    requireExactFields(payload.source,
                       {key("researchCommit"), key("viperCommit"), key("adapterCommit"), key("programObjectSha256")},
                       QStringLiteral("AOT code provenance"));
    // Each commit field must be 40 hex digits, and a failure names the field itself.
    for (const char *commit : {"researchCommit", "viperCommit", "adapterCommit"})
        requireHexString(payload.source.value(QLatin1String(commit)), 40, key(commit));
    requireHexString(payload.source.value(QLatin1String("programObjectSha256")), 64, QStringLiteral("AOT object identity"));
    return payload;
}

} // namespace

AotAbi AotAbi::parse(const QJsonObject &object)
{
    // A missing or extra field is refused before any value is read.
    requireExactFields(object, {key("name"), key("version"), key("binding")}, QStringLiteral("AOT ABI"));
    const QJsonValue version = object.value(QLatin1String("version"));
    // The version must equal 1 or 2 as a number; this check is what makes the int conversion below
    // exact.
    requireArgument(object.value(QLatin1String("name")) == QJsonValue(QStringLiteral("viper-native-worker"))
                        && (jsonNumberEquals(version, 1) || jsonNumberEquals(version, 2)),
                    QStringLiteral("Unsupported AOT worker ABI"));
    AotAbi abi;
    abi.binding = requireHexString(object.value(QLatin1String("binding")), 64, QStringLiteral("AOT ABI binding"));
    // The name is set from the literal, which the check above has already matched.
    abi.name = QStringLiteral("viper-native-worker");
    abi.version = int(version.toDouble());
    return abi;
}

QString requireAotIdentifier(const QJsonValue &value, const QString &name)
{
    const QString text = value.toString();
    // The isString test refuses numbers and other non-text values before isPackageId checks the
    // text.
    requireArgument(value.isString() && isPackageId(text), QStringLiteral("Invalid ") + name);
    return text;
}

AotAddon parseAotAddon(const QJsonObject &manifest)
{
    // The header must name format version 3, kind "resource" and subtype "aot-addon" before any
    // other part of the manifest is read.
    requireArgument(jsonNumberEquals(manifest.value(QLatin1String("formatVersion")), 3)
                        && manifest.value(QLatin1String("kind")) == QJsonValue(QStringLiteral("resource"))
                        && manifest.value(QLatin1String("resourceSubtype")) == QJsonValue(QStringLiteral("aot-addon")),
                    QStringLiteral("Not an executable AOT addon package"));
    requireArgument(manifest.value(QLatin1String("systemId")) == QJsonValue(QStringLiteral("konami-viper"))
                        && manifest.value(QLatin1String("coreId")) == QJsonValue(QStringLiteral("orvanel.viper")),
                    QStringLiteral("AOT addon requires the Viper core"));
    // These three fields are refused outright, whatever their values.
    requireArgument(!manifest.contains(QLatin1String("packageVersion")) && !manifest.contains(QLatin1String("definition"))
                        && !manifest.contains(QLatin1String("nativeGameId")),
                    QStringLiteral("AOT addons cannot declare another game or package version"));
    const QJsonValue aotValue = manifest.value(QLatin1String("aot"));
    requireArgument(aotValue.isObject(), QStringLiteral("Missing AOT contract"));
    const QJsonObject aot = aotValue.toObject();
    requireExactFields(aot, {key("abi"), key("media"), key("targets")}, QStringLiteral("AOT contract"));
    requireArgument(aot.value(QLatin1String("abi")).isObject() && aot.value(QLatin1String("media")).isObject(),
                    QStringLiteral("Invalid AOT identity"));

    AotAddon addon;
    addon.abi = AotAbi::parse(aot.value(QLatin1String("abi")).toObject());
    // Each missing level yields an empty object, so the lookup chain itself never throws; the
    // capability value must then equal the ABI version just parsed, e.g. 2 for an ABI 2 add-on.
    const QJsonValue formatCapability = manifest.value(QLatin1String("hostRequirements")).toObject().value(
        QLatin1String("capabilities")).toObject().value(QLatin1String("package.aot-addon"));
    requireArgument(jsonNumberEquals(formatCapability, addon.abi.version),
                    QStringLiteral("AOT package requires its exact frontend format capability"));

    const QJsonObject media = aot.value(QLatin1String("media")).toObject();
    requireExactFields(media, {key("id"), key("programSha256"), key("directorySha256"), key("gameIds"), key("boot")},
                       QStringLiteral("AOT media"));
    addon.mediaId = requireAotIdentifier(media.value(QLatin1String("id")), QStringLiteral("AOT media ID"));
    addon.programSha256 = requireHexString(media.value(QLatin1String("programSha256")), 64, QStringLiteral("AOT program hash"));
    addon.directorySha256 =
        requireHexString(media.value(QLatin1String("directorySha256")), 64, QStringLiteral("AOT directory hash"));

    const QJsonValue bootValue = media.value(QLatin1String("boot"));
    requireArgument(bootValue.isObject(), QStringLiteral("Missing original boot identity"));
    const QJsonObject boot = bootValue.toObject();
    requireExactFields(boot, {key("sha256"), key("load"), key("entry")}, QStringLiteral("AOT boot identity"));
    addon.bootSha256 = requireHexString(boot.value(QLatin1String("sha256")), 64, QStringLiteral("AOT boot hash"));
    addon.bootLoad = bootAddress(boot.value(QLatin1String("load")));
    addon.bootEntry = bootAddress(boot.value(QLatin1String("entry")));
    // Example: load 65536 with entry 65540 passes, while entry 65532 is refused.
    requireArgument(addon.bootEntry >= addon.bootLoad, QStringLiteral("AOT boot entry precedes its load address"));

    const QJsonValue gameIds = media.value(QLatin1String("gameIds"));
    requireArgument(gameIds.isArray(), QStringLiteral("Invalid AOT game association"));
    const QJsonArray games = gameIds.toArray();
    // Between 1 and 64 game IDs are accepted.
    requireArgument(!games.isEmpty() && games.size() <= 64, QStringLiteral("Invalid AOT game association count"));
    for (const QJsonValue game : games) {
        const QString id = requireAotIdentifier(game, QStringLiteral("AOT game association"));
        // "konami-viper." is 13 characters, so size > 13 demands a name after the prefix; a
        // repeated ID is refused as ambiguous.
        requireArgument(id.startsWith(QLatin1String("konami-viper.")) && id.size() > 13 && !addon.gameIds.contains(id),
                        QStringLiteral("Ambiguous AOT game association"));
        addon.gameIds.append(id);
    }

    const QJsonValue targetsValue = aot.value(QLatin1String("targets"));
    requireArgument(targetsValue.isArray(), QStringLiteral("Invalid AOT platform payloads"));
    const QJsonArray targets = targetsValue.toArray();
    // One or two targets, which with the one-per-os rule means at most one Linux and one Windows
    // payload.
    requireArgument(targets.size() == 1 || targets.size() == 2, QStringLiteral("Invalid AOT platform count"));
    // A missing "files" array reads as empty, and then every target fails its payload file check.
    const QJsonArray files = manifest.value(QLatin1String("files")).toArray();
    QSet<QString> platforms;
    QSet<QString> payloadFiles;
    // payloadFiles collects the listed file of each target, the blob when bundled and otherwise
    // the worker, so the loop below can skip them.
    for (const QJsonValue target : targets) {
        addon.payloads.append(parseTarget(target, addon, files, platforms));
        const AotPlatformPayload &payload = addon.payloads.constLast();
        payloadFiles.insert(payload.bundle ? payload.bundle->blob : payload.worker);
    }

    // Besides its workers or blobs an add-on carries only a README and licence texts, none executable.
    for (const QJsonValue element : files) {
        const QJsonObject file = element.toObject();
        const QString path = file.value(QLatin1String("path")).toString();
        if (payloadFiles.contains(path))
            continue;
        // The flag must be explicitly false, so an entry without an "executable" field is refused
        // as well.
        requireArgument((path == u"README.txt" || path.startsWith(QLatin1String("licenses/")))
                            && file.value(QLatin1String("executable")) == QJsonValue(false),
                        QStringLiteral("Undeclared code or media in AOT addon payload"));
    }
    return addon;
}

const AotPlatformPayload *AotAddon::payloadFor(const QString &platform, const QString &arch) const
{
    // Linear search returning the first match; the one-per-os rule of parsing leaves at most one.
    for (const AotPlatformPayload &payload : payloads) {
        if (payload.os == platform && payload.arch == arch)
            return &payload;
    }
    return nullptr;
}

QString AotAddon::abiMismatch(const AotAbi &coreAbi, const QString &platform, const QString &arch) const
{
    // A missing payload is reported before the ABI comparison, so on an unsupported platform the
    // platform message wins even when the ABI differs too.
    if (!payloadFor(platform, arch))
        return QStringLiteral("The AOT addon has no payload for this platform");
    // Any difference in name, binding or version gives this message; the empty result below means
    // both checks passed.
    if (coreAbi.name != abi.name || coreAbi.binding != abi.binding || coreAbi.version != abi.version)
        return QStringLiteral("The AOT addon does not match this core's worker ABI/build binding");
    return {};
}

QString AotAddon::mediaHashPair() const
{
    // Example: program hash "ab12…" and directory hash "cd34…" give "ab12…:cd34…".
    return programSha256 + u':' + directorySha256;
}

} // namespace orvanel::packages
