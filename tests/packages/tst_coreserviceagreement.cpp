// What the two services of a new core say about themselves, against its manifest and each other:
// every check with its message, in the order they run.
#include "packages/coreserviceagreement.h"
#include "packages/manifest.h"

#include "packagetestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace orvanel::packages;

namespace {

// Stands for a member that is left out.
const QJsonValue kRemoved = QStringLiteral("<removed>");

// The object with the changes applied.
QJsonObject changed(QJsonObject object, const QJsonObject &changes)
{
    // Each change key overwrites the member, or removes it when the value equals kRemoved. For
    // example, {"protocolMajor": kRemoved} drops protocolMajor, while {"protocolMajor": 2}
    // replaces it.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value() == kRemoved)
            object.remove(it.key());
        else
            object.insert(it.key(), it.value());
    }
    return object;
}

// A fixed ABI description with a 64-character binding, used where a row needs the same ABI on both
// sides.
const QJsonObject kAbi{{"name", "viper-native-worker"}, {"version", 1}, {"binding", QString(64, u'b')}};

} // namespace

class tst_CoreServiceAgreement : public QObject
{
    Q_OBJECT

private slots:
    // The three change columns edit the manifest and the two generated descriptors, and an empty
    // message means every check passes.
    void checks_data()
    {
        QTest::addColumn<QJsonObject>("manifestChanges");
        QTest::addColumn<QJsonObject>("runtimeChanges");
        QTest::addColumn<QJsonObject>("inputChanges");
        // Raw runtimeOutput goes through parseCoreDescriptor, so malformed text is judged exactly
        // as a core would print it.
        QTest::addColumn<QByteArray>("runtimeOutput"); // replaces the runtime's descriptor when set
        QTest::addColumn<QString>("message");

        const QJsonObject none;
        const QString contract = "Core service does not support this package contract";
        QTest::newRow("services as the manifest says") << none << none << none << QByteArray() << QString();
        QTest::newRow("output that is not JSON") << none << none << none << QByteArray("{\"systemId\":") << contract;
        QTest::newRow("output that is a list") << none << none << none << QByteArray("[]") << contract;
        // A single space is neither an object nor a list, and it gets the same contract message as
        // broken JSON.
        QTest::newRow("empty output") << none << none << none << QByteArray(" ") << contract;
        QTest::newRow("another system") << none << QJsonObject{{"systemId", "konami-viper"}} << none << QByteArray() << contract;
        QTest::newRow("system as a number") << none << QJsonObject{{"systemId", 1}} << none << QByteArray() << contract;
        QTest::newRow("runtime calling itself input") << none << QJsonObject{{"service", "input"}} << none << QByteArray() << contract;
        QTest::newRow("input calling itself runtime") << none << none << QJsonObject{{"service", "runtime"}} << QByteArray() << contract;
        QTest::newRow("protocol major 2") << none << QJsonObject{{"protocolMajor", 2}} << none << QByteArray() << contract;
        QTest::newRow("protocol major as text") << none << none << QJsonObject{{"protocolMajor", "1"}} << QByteArray() << contract;
        QTest::newRow("no protocol major") << none << QJsonObject{{"protocolMajor", kRemoved}} << none << QByteArray() << contract;
        // JSON numbers are doubles, so 1.0 is the same protocol major as 1 and is accepted.
        QTest::newRow("protocol major 1.0") << none << QJsonObject{{"protocolMajor", 1.0}} << none << QByteArray() << QString();
        // Both the system and the requirements are wrong here, and only the contract message is
        // reported, which shows the order of the checks.
        QTest::newRow("the contract is judged before the requirements")
            << none << QJsonObject{{"systemId", "other"}, {"hostRequirements", QJsonObject()}} << none << QByteArray() << contract;

        const QString requirements = "Core frontend requirements do not match its manifest";
        QTest::newRow("other requirements") << none << none
                                            << QJsonObject{{"hostRequirements", QJsonObject{{"minVersion", "0.1.4"}, {"capabilities", QJsonObject()}}}}
                                            << QByteArray() << requirements;
        QTest::newRow("no requirements") << none << QJsonObject{{"hostRequirements", kRemoved}} << none << QByteArray() << requirements;

        const QString servicesAbi = "Core services disagree on their AOT worker ABI";
        const QString manifestAbi = "Core AOT worker ABI does not match its manifest";
        QTest::newRow("an ABI in the input only") << none << none << QJsonObject{{"aotAbi", kAbi}} << QByteArray() << servicesAbi;
        // The manifest and the runtime agree on the ABI, but the input lacks it, so the
        // disagreement between the services is reported before any manifest comparison.
        QTest::newRow("an ABI in the runtime only") << QJsonObject{{"aotAbi", kAbi}} << QJsonObject{{"aotAbi", kAbi}} << none << QByteArray() << servicesAbi;
        // An explicit null and an absent member are not treated as the same ABI.
        QTest::newRow("an ABI null against an absent one") << none << QJsonObject{{"aotAbi", QJsonValue::Null}} << none << QByteArray() << servicesAbi;
        QTest::newRow("both with the manifest's ABI") << QJsonObject{{"aotAbi", kAbi}} << QJsonObject{{"aotAbi", kAbi}}
                                                      << QJsonObject{{"aotAbi", kAbi}} << QByteArray() << QString();
        QTest::newRow("both without the manifest's ABI") << QJsonObject{{"aotAbi", kAbi}} << none << none << QByteArray() << manifestAbi;
        QTest::newRow("both with an ABI the manifest lacks") << none << QJsonObject{{"aotAbi", kAbi}}
                                                             << QJsonObject{{"aotAbi", kAbi}} << QByteArray() << manifestAbi;

        QTest::newRow("one format, two versions")
            << none << none << QJsonObject{{"dataSchemas", QJsonObject{{"settings", 2}, {"input", 1}, {"game-state", 1}}}}
            << QByteArray() << "Core services disagree on user-data formats";
        // Formats are combined across the two services, so settings on one side and the rest on
        // the other still match the manifest.
        QTest::newRow("formats split between the services")
            << none << QJsonObject{{"dataSchemas", QJsonObject{{"settings", 1}}}}
            << QJsonObject{{"dataSchemas", QJsonObject{{"input", 1}, {"game-state", 1}}}} << QByteArray() << QString();
        // An extra format fails against the manifest, unlike the extra capability two rows below,
        // which passes.
        QTest::newRow("a format the manifest lacks")
            << none << none << QJsonObject{{"dataSchemas", QJsonObject{{"settings", 1}, {"input", 1}, {"game-state", 1}, {"cards", 1}}}}
            << QByteArray() << "Core data formats do not match its manifest";
        QTest::newRow("a manifest format neither service knows")
            << none << QJsonObject{{"dataSchemas", QJsonObject{{"settings", 1}}}} << QJsonObject{{"dataSchemas", QJsonObject{{"input", 1}}}}
            << QByteArray() << "Core data formats do not match its manifest";

        QTest::newRow("capabilities beyond the manifest")
            << none << QJsonObject{{"capabilities", QJsonObject{{"game.lifecycle", 1}, {"input.configuration", 1}, {"package.catalog", 1},
                                                                 {"package.validation", 1}, {"core.extra", 3}}}}
            << none << QByteArray() << QString();
        QTest::newRow("capabilities split between the services")
            << none << QJsonObject{{"capabilities", QJsonObject{{"game.lifecycle", 1}, {"input.configuration", 1}}}}
            << QJsonObject{{"capabilities", QJsonObject{{"package.catalog", 1}, {"package.validation", 1}}}} << QByteArray() << QString();
        // The message names the capability that neither service reports.
        QTest::newRow("a manifest capability missing")
            << none << QJsonObject{{"capabilities", QJsonObject{{"game.lifecycle", 1}}}}
            << QJsonObject{{"capabilities", QJsonObject{{"input.configuration", 1}, {"package.validation", 1}}}} << QByteArray()
            << "Core capability does not match its manifest: package.catalog";
        // The services give game.lifecycle different versions, yet no disagreement between them is
        // reported; the input's version 2 is the one compared against the manifest.
        QTest::newRow("the input's version replaces the runtime's")
            << none << none << QJsonObject{{"capabilities", QJsonObject{{"game.lifecycle", 2}}}} << QByteArray()
            << "Core capability does not match its manifest: game.lifecycle";
        // With everything empty, the capability check fails first, on game.lifecycle, the first
        // manifest key in QJsonObject's sorted order.
        QTest::newRow("capabilities are judged before formats")
            << none << QJsonObject{{"capabilities", QJsonObject()}, {"dataSchemas", QJsonObject()}}
            << QJsonObject{{"capabilities", QJsonObject()}, {"dataSchemas", QJsonObject()}} << QByteArray()
            << "Core capability does not match its manifest: game.lifecycle";
    }

    void checks()
    {
        QFETCH(QJsonObject, manifestChanges);
        QFETCH(QJsonObject, runtimeChanges);
        QFETCH(QJsonObject, inputChanges);
        QFETCH(QByteArray, runtimeOutput);
        QFETCH(QString, message);

        // The manifest is the test kit's core manifest with the row's changes applied, and
        // systemId is copied from its JSON so the descriptors below follow the edits.
        Manifest manifest;
        manifest.json = changed(testkit::coreManifest(testkit::coreFiles()), manifestChanges);
        manifest.systemId = manifest.json["systemId"].toString();
        // Each generated descriptor repeats the manifest's own system, requirements, capabilities
        // and formats, so an unchanged row agrees on every point.
        const auto describe = [&](const QString &service, const QJsonObject &changes) {
            return changed(QJsonObject{{"formatVersion", 1},
                                       {"systemId", manifest.systemId},
                                       {"service", service},
                                       {"protocolMajor", 1},
                                       {"hostRequirements", manifest.json["hostRequirements"]},
                                       {"capabilities", manifest.json["capabilities"]},
                                       {"dataSchemas", manifest.json["dataSchemas"]}},
                           changes);
        };
        const QByteArray runtime = runtimeOutput.isEmpty()
            ? QJsonDocument(describe("runtime", runtimeChanges)).toJson()
            : runtimeOutput;

        // Parsing, both addService calls and requireManifestMatch all run inside the one failure
        // capture, so only the message is compared, not which call produced it.
        QCOMPARE(testkit::failureWithKind([&] {
                     CoreServiceAgreement agreement(manifest);
                     agreement.addService("runtime", parseCoreDescriptor(runtime));
                     agreement.addService("input", describe("input", inputChanges));
                     agreement.requireManifestMatch();
                 }),
                 message.isEmpty() ? QString() : "Error: " + message);
    }
};

QTEST_GUILESS_MAIN(tst_CoreServiceAgreement)
#include "tst_coreserviceagreement.moc"
