// What a core prints is outside input. The same bytes go through the identity check of external
// content and, as the runtime and then the input service's descriptor, through the checks of a new
// core against its manifest: each ends in an accepted object or one of the designed messages, never
// in another exception or another text.
#include "packages/contentidentity.h"
#include "packages/coreserviceagreement.h"
#include "packages/manifest.h"
#include "packages/packageerror.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace orvanel::packages;

namespace {

// Built once on first use and shared by every run; the JSON carries the host requirements,
// capabilities and data schemas the agreement compares against, while the four identity fields are
// assigned directly beside it.
const Manifest &coreManifest()
{
    static const Manifest manifest = [] {
        Manifest parsed;
        parsed.json = QJsonDocument::fromJson(R"({"kind":"core","packageId":"orvanel.igspc","systemId":"igspc",
            "coreId":"orvanel.igspc","hostRequirements":{"minVersion":"0.1.3","capabilities":{"host.contract":1}},
            "capabilities":{"game.lifecycle":1,"package.validation":1},"dataSchemas":{"settings":1,"input":1}})")
                          .object();
        parsed.kind = QStringLiteral("core");
        parsed.packageId = QStringLiteral("orvanel.igspc");
        parsed.systemId = QStringLiteral("igspc");
        parsed.coreId = QStringLiteral("orvanel.igspc");
        return parsed;
    }();
    return manifest;
}

// Besides the six fixed texts, a capability mismatch is accepted only when it names one of the two
// capabilities the manifest declares; any other name counts as a finding.
bool isDescriptorMessage(const QString &message)
{
    static const QSet<QString> fixed{QStringLiteral("Core service does not support this package contract"),
                                     QStringLiteral("Core frontend requirements do not match its manifest"),
                                     QStringLiteral("Core services disagree on their AOT worker ABI"),
                                     QStringLiteral("Core services disagree on user-data formats"),
                                     QStringLiteral("Core data formats do not match its manifest"),
                                     QStringLiteral("Core AOT worker ABI does not match its manifest")};
    return fixed.contains(message)
        || message == QStringLiteral("Core capability does not match its manifest: game.lifecycle")
        || message == QStringLiteral("Core capability does not match its manifest: package.validation");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Only a package Error is caught here, and it must carry this single text; any other exception
    // type escapes to the fuzzer.
    try {
        (void)checkContentIdentity(bytes, QStringLiteral("igspc"));
    } catch (const Error &error) {
        if (errorText(error) != QStringLiteral("Core returned an invalid content identity"))
            std::abort();
    }

    try {
        CoreServiceAgreement agreement(coreManifest());
        // An unparsable descriptor becomes nullopt and is handed to the runtime as it is.
        const std::optional<QJsonObject> descriptor = parseCoreDescriptor(bytes);
        agreement.addService(QStringLiteral("runtime"), descriptor);
        // The input service gets the same fields as the runtime, or an empty object when there was
        // none, with "service" overwritten, so the two can disagree only through that key.
        QJsonObject input = descriptor.value_or(QJsonObject());
        input.insert(QStringLiteral("service"), QStringLiteral("input"));
        agreement.addService(QStringLiteral("input"), input);
        // Runs only after both services are added, so the cross-service and manifest checks see
        // the full pair.
        agreement.requireManifestMatch();
    } catch (const Error &error) {
        if (!isDescriptorMessage(errorText(error)))
            std::abort();
    }
    return 0;
}
