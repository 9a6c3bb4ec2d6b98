/*
 * Holds the front end's side of version and capability negotiation with cores. The fixed version
 * and capability table feed fillFrontendHello and frontendRequirementError. hostRequirementsError
 * checks only the shape of a requirements object; requirementError runs it first and then compares
 * the object against a given version and capability set. The other functions convert handshake
 * messages to and from JSON, turning out-of-range numbers into 0 on the way back to protobuf.
 */
#include "compatibility.h"

#include "semanticversion.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvanel::compat {
namespace {

// Caps both the capabilities a requirements object may list and the entries hostRequirementsJson
// accepts from the wire.
constexpr qsizetype kMaxRequiredCapabilities = 64;

// A name is 1 to 128 characters of lowercase letters, digits, dots, underscores and hyphens,
// starts with a lowercase letter or digit and never holds two dots in a row: "input.aim" matches,
// "Input.aim" and "a..b" do not. It is built once and shared by every call.
const QRegularExpression &capabilityNamePattern()
{
    // \z rather than $: PCRE's $ also matches before a trailing newline.
    static const QRegularExpression pattern(QStringLiteral("\\A(?!.*\\.\\.)[a-z0-9][a-z0-9._-]{0,127}\\z"));
    return pattern;
}

bool isWholeNumberIn(const QJsonValue &value, double low, double high)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && std::floor(number) == number && number >= low && number <= high;
}

// Any value that is not a whole number from 0 to 4294967295, a missing key included, becomes 0, so
// the protobuf field never receives a wrapped or truncated value.
quint32 toUInt32OrZero(const QJsonValue &value)
{
    return isWholeNumberIn(value, 0, double(std::numeric_limits<quint32>::max())) ? quint32(value.toDouble()) : 0;
}

// Compares by exact double equality and skips entries that are not numbers, so ["1"] does not
// contain 1.
bool containsNumber(const QJsonArray &array, double number)
{
    for (const QJsonValue &entry : array) {
        if (entry.isDouble() && entry.toDouble() == number)
            return true;
    }
    return false;
}

QString textOf(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace

QString frontendVersion()
{
    return QStringLiteral("0.1.4");
}

QJsonObject frontendCapabilities()
{
    struct Entry {
        const char *name;
        std::initializer_list<int> versions;
    };
    // QJsonObject keeps its keys sorted, so the order of this table does not change the result;
    // each version list keeps its order, giving [1, 2] for package.aot-addon.
    static const Entry entries[] = {
        {"package.aot-addon", {1, 2}},
        {"package.resources", {1}},
        {"game.execution-backend", {1}},
        {"service.initialization", {1}},
        {"game.gpu-selection", {1}},
        {"game.display-mode", {1}},
        {"package.core-signature", {1}},
        {"game.window-placement", {1}},
        {"game.emulation-mode", {1}},
        {"game.cpu-policy", {1}},
        {"game.performance", {1}},
        {"input.aim.test", {1}},
        {"host.contract", {1}},
        {"game.lifecycle", {1}},
        {"input.configuration", {1}},
        {"input.live", {1}},
        {"input.aim", {1}},
        {"input.position", {1}},
        {"input.native-choice", {1}},
        {"game.crosshair", {1}},
        {"game.crosshair.live", {1}},
        {"cards.raw-export", {1}},
        {"presentation.surface", {2}},
    };
    QJsonObject capabilities;
    for (const Entry &entry : entries) {
        QJsonArray versions;
        for (const int version : entry.versions)
            versions.append(version);
        capabilities.insert(QLatin1String(entry.name), versions);
    }
    return capabilities;
}

void fillFrontendHello(protocol::ClientHello &hello)
{
    // Clearing first means repeated calls on the same hello never duplicate entries.
    hello.clear_capabilities();
    hello.set_frontend_version(frontendVersion().toStdString());
    const QJsonObject capabilities = frontendCapabilities();
    // One Capability per name and version pair: the table's 23 names give 24 entries, two of them
    // for package.aot-addon.
    for (auto it = capabilities.begin(); it != capabilities.end(); ++it) {
        for (const QJsonValue &version : it.value().toArray()) {
            protocol::Capability *capability = hello.add_capabilities();
            capability->set_id(it.key().toStdString());
            capability->set_version(quint32(version.toInt()));
        }
    }
}

QString hostRequirementsError(const QJsonObject &requirements)
{
    // The version is checked first, so a bad minVersion is reported with the parser's own text
    // even when the rest is malformed too.
    try {
        parseFrontendVersion(requirements.value(QLatin1String("minVersion")).toString());
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    const QJsonValue capabilities = requirements.value(QLatin1String("capabilities"));
    // Exactly two keys are allowed and capabilities must hold an object, so an extra third key
    // fails even when both expected ones are present.
    if (requirements.size() != 2 || !capabilities.isObject())
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Invalid host requirements"));
    const QJsonObject required = capabilities.toObject();
    if (required.size() > kMaxRequiredCapabilities)
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Too many required frontend capabilities"));
    for (auto it = required.begin(); it != required.end(); ++it) {
        // Versions must be whole numbers from 1 to 65535; zero, negative or fractional versions
        // and non-numbers are refused.
        if (!capabilityNamePattern().match(it.key()).hasMatch() || !isWholeNumberIn(it.value(), 1, 65535))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Invalid required frontend capability"));
    }
    return {};
}

QString requirementError(const QJsonObject &requirements, const QString &version, const QJsonObject &capabilities)
{
    // Validating first lets the capability loop below take every value as a whole number from 1 to
    // 65535.
    if (QString error = hostRequirementsError(requirements); !error.isEmpty())
        return error;
    const QString minimumText = requirements.value(QLatin1String("minVersion")).toString();
    try {
        const SemanticVersion actual = parseFrontendVersion(version);
        const SemanticVersion minimum = parseFrontendVersion(minimumText);
        if (compareVersions(actual, minimum) < 0)
            return QCoreApplication::translate("Orvanel", "This core requires Orvanel %1 or later").arg(minimumText);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    const QJsonObject required = requirements.value(QLatin1String("capabilities")).toObject();
    for (auto it = required.begin(); it != required.end(); ++it) {
        // Example: a requirement {"input.aim": 2} against this front end's [1] fails with
        // "capability input.aim v2", while {"package.aot-addon": 2} passes. A name the front end
        // lacks reads as an empty array and always fails.
        const double wanted = it.value().toDouble();
        if (!containsNumber(capabilities.value(it.key()).toArray(), wanted))
            return QCoreApplication::translate("Orvanel", "This core requires frontend capability %1 v%2")
                .arg(it.key())
                .arg(qint64(wanted));
    }
    return {};
}

QString frontendRequirementError(const QJsonObject &requirements)
{
    return requirementError(requirements, frontendVersion(), frontendCapabilities());
}

QJsonObject hostRequirementsJson(const protocol::HostRequirements &requirements)
{
    if (requirements.capabilities_size() > kMaxRequiredCapabilities)
        return {};
    QJsonObject capabilities;
    for (const protocol::Capability &capability : requirements.capabilities()) {
        const QString id = textOf(capability.id());
        // An id repeated with any version empties the whole result, because a JSON object could
        // keep only one of the entries.
        if (capabilities.contains(id))
            return {};
        // Stored as a double because JSON numbers are doubles; a uint32 converts without loss.
        capabilities.insert(id, double(capability.version()));
    }
    return QJsonObject{{QStringLiteral("minVersion"), textOf(requirements.min_frontend_version())},
                       {QStringLiteral("capabilities"), capabilities}};
}

void fillHostRequirements(const QJsonObject &json, protocol::HostRequirements &requirements)
{
    // Cleared first so no field from an earlier use survives. Nothing is validated here, and
    // capabilities come out in key order.
    requirements.Clear();
    requirements.set_min_frontend_version(json.value(QLatin1String("minVersion")).toString().toStdString());
    const QJsonObject capabilities = json.value(QLatin1String("capabilities")).toObject();
    for (auto it = capabilities.begin(); it != capabilities.end(); ++it) {
        protocol::Capability *capability = requirements.add_capabilities();
        capability->set_id(it.key().toStdString());
        capability->set_version(toUInt32OrZero(it.value()));
    }
}

QJsonObject aotAbiJson(const protocol::AotWorkerAbi &abi)
{
    return QJsonObject{{QStringLiteral("name"), textOf(abi.name())},
                       {QStringLiteral("version"), double(abi.version())},
                       {QStringLiteral("binding"), textOf(abi.binding())}};
}

// In this direction missing strings become empty and a missing or invalid version becomes 0.
void fillAotWorkerAbi(const QJsonObject &json, protocol::AotWorkerAbi &abi)
{
    abi.Clear();
    abi.set_name(json.value(QLatin1String("name")).toString().toStdString());
    abi.set_version(toUInt32OrZero(json.value(QLatin1String("version"))));
    abi.set_binding(json.value(QLatin1String("binding")).toString().toStdString());
}

protocol::Envelope errorEnvelope(const QString &message)
{
    protocol::Envelope envelope;
    protocol::ErrorEvent *error = envelope.mutable_error();
    error->set_code(1001);
    error->set_message(message.toStdString());
    error->set_fatal(true);
    return envelope;
}

} // namespace orvanel::compat
