/*
 * Checks readGameInformation against manifests built from declared files, some of them left off
 * disk. Each row gives the files declared and written, extra manifest members, the files not to
 * write, and the exception message expected, empty for success. The rows probe size limits at
 * their edges: the definition at 1 MiB, the banner at 20 MiB, fallback information at 1 MiB and
 * input defaults at 8 MiB. They also cover fallback content that is not a JSON object and a
 * reference to a file the manifest does not declare.
 */
#include "packages/gameinformation.h"
#include "packages/manifest.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::packages;
using testkit::PackageFile;

class tst_GameInformation : public QObject
{
    Q_OBJECT

private slots:
    void checks_data()
    {
        QTest::addColumn<QList<PackageFile>>("declared"); // declared and written, unless skipped below
        QTest::addColumn<QJsonObject>("extra");           // members added to the manifest
        QTest::addColumn<QStringList>("missingOnDisk");
        QTest::addColumn<QString>("message");
        const QList<PackageFile> minimal{{"game.json", "{}"}};
        // An empty message means readGameInformation must return without throwing.
        QTest::newRow("definition only") << minimal << QJsonObject() << QStringList() << "";
        // 1048576 bytes, exactly 1 MiB, passes; one byte more, 1048577, is refused.
        QTest::newRow("definition of 1 MiB") << QList<PackageFile>{{"game.json", QByteArray(1048576, 'd')}} << QJsonObject()
                                             << QStringList() << "";
        QTest::newRow("definition over 1 MiB") << QList<PackageFile>{{"game.json", QByteArray(1048577, 'd')}} << QJsonObject()
                                               << QStringList() << "Invalid game definition";
        QTest::newRow("definition missing on disk") << minimal << QJsonObject() << QStringList{"game.json"}
                                                    << "Invalid game definition";
        const QList<PackageFile> presented{{"game.json", "{}"}, {"info.json", "{}"}, {"banner.png", QByteArray(20971520, 'b')}};
        const QJsonObject presentation{{"presentation", QJsonObject{{"fallback", "info.json"}, {"banner", "banner.png"}}}};
        QTest::newRow("fallback and banner of 20 MiB") << presented << presentation << QStringList() << "";
        // The banner path is not among the declared files, so it is refused before any file is
        // opened; nothing is written for it.
        QTest::newRow("banner undeclared, never opened")
            << minimal << QJsonObject{{"presentation", QJsonObject{{"banner", "art/banner.png"}}}} << QStringList()
            << "Undeclared package reference: art/banner.png";
        QTest::newRow("banner over 20 MiB")
            << QList<PackageFile>{{"game.json", "{}"}, {"banner.png", QByteArray(20971521, 'b')}}
            << QJsonObject{{"presentation", QJsonObject{{"banner", "banner.png"}}}} << QStringList()
            << "Game banner exceeds the supported size";
        QTest::newRow("fallback is an array") << QList<PackageFile>{{"game.json", "{}"}, {"info.json", "[]"}}
                                              << QJsonObject{{"presentation", QJsonObject{{"fallback", "info.json"}}}}
                                              << QStringList() << "Invalid packaged game information";
        QTest::newRow("fallback not JSON") << QList<PackageFile>{{"game.json", "{}"}, {"info.json", "{"}}
                                           << QJsonObject{{"presentation", QJsonObject{{"fallback", "info.json"}}}}
                                           << QStringList() << "Invalid packaged game information";
        // "{}" followed by 1048575 spaces is 1048577 bytes, one byte over 1 MiB, though it is
        // valid JSON.
        QTest::newRow("fallback over 1 MiB")
            << QList<PackageFile>{{"game.json", "{}"}, {"info.json", "{}" + QByteArray(1048575, ' ')}}
            << QJsonObject{{"presentation", QJsonObject{{"fallback", "info.json"}}}} << QStringList()
            << "Game information exceeds the supported size";
        // 8388609 bytes is one byte over 8 MiB. inputDefaults is used together with the
        // package.input-defaults capability under requires.
        QTest::newRow("input defaults over 8 MiB")
            << QList<PackageFile>{{"game.json", "{}"}, {"input.json", QByteArray(8388609, ' ')}}
            << QJsonObject{{"inputDefaults", "input.json"},
                           {"requires", QJsonObject{{"capabilities", QJsonObject{{"package.input-defaults", 1}}}}}}
            << QStringList() << "Input defaults exceed the supported size";
        // A declared input defaults file missing on disk is expected to give the same message as
        // an oversized one.
        QTest::newRow("input defaults missing on disk")
            << QList<PackageFile>{{"game.json", "{}"}, {"input.json", "{}"}}
            << QJsonObject{{"inputDefaults", "input.json"},
                           {"requires", QJsonObject{{"capabilities", QJsonObject{{"package.input-defaults", 1}}}}}}
            << QStringList{"input.json"} << "Input defaults exceed the supported size";
    }

    void checks()
    {
        QFETCH(QList<PackageFile>, declared);
        QFETCH(QJsonObject, extra);
        QFETCH(QStringList, missingOnDisk);
        QFETCH(QString, message);
        QTemporaryDir root;
        // gameManifest declares every listed file; the extra members are then merged in at the top
        // level, replacing any of the same name.
        QJsonObject json = testkit::gameManifest(declared);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            json.insert(it.key(), it.value());
        // The second argument of parse is false for every row.
        const Manifest manifest = Manifest::parse(testkit::compact(json), false);
        for (const PackageFile &file : declared) {
            if (!missingOnDisk.contains(file.path))
                QVERIFY(testkit::writeFile(root.filePath(file.path), file.content));
        }
        QString failure;
        // Any std::exception is turned into the compared text. A different exception type would
        // escape the test and fail it.
        try {
            readGameInformation(manifest, root.path());
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        QCOMPARE(failure, message);
    }
};

QTEST_GUILESS_MAIN(tst_GameInformation)
#include "tst_gameinformation.moc"
