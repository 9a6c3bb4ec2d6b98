// Every package reader of a file a user can reach answers at once, with its own message, when a
// FIFO, socket, folder or dangling link stands where the file belongs. A reader that waited would
// hang here until CTest's time-out.
#include "packages/aotbundle.h"
#include "packages/aotfiles.h"
#include "packages/archive.h"
#include "packages/coredataowners.h"
#include "packages/gameinformation.h"
#include "packages/library.h"
#include "packages/manifest.h"

#include "../support/specialfiles.h"
#include "packagetestkit.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::packages;

namespace {

// A blocked open never returns at all; the bound only has to tell "at once" from "never".
constexpr qint64 kGenerousBoundMs = 5000;

} // namespace

class tst_NonRegularFiles : public QObject
{
    Q_OBJECT

private slots:
    void readersAnswerAtOnce_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // "@" stands for the path

        const QList<std::pair<const char *, const char *>> readers{
            {"package", "Cannot open package: @"},
            {"library record", "Cannot read library record: @"},
            {"core user-data owner record", "Invalid core user-data ownership record"},
            {"AOT addon file", "AOT addon file is missing or exceeds its size limit"},
            {"AOT payload", "AOT payload missing or wrong size"},
            {"game definition", "Invalid game definition"},
        };
        for (const auto &[reader, message] : readers) {
            for (const QString &kind : testkit::notAFileKinds())
                QTest::addRow("%s, %s", reader, qPrintable(kind)) << reader << kind << message;
        }
    }

    void readersAnswerAtOnce()
    {
        QFETCH(QString, reader);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("game.json"));
        QVERIFY(testkit::makeNotAFile(kind, path));
        const QList<testkit::PackageFile> files{{QStringLiteral("game.json"), "{}"}};
        const Manifest game = Manifest::parse(testkit::compact(testkit::gameManifest(files)), false);

        QElapsedTimer timer;
        timer.start();
        const QString failure = testkit::failureOf([&] {
            if (reader == u"package")
                Archive(path, QJsonObject());
            else if (reader == u"library record")
                readLibraryRecord(path);
            else if (reader == u"core user-data owner record")
                readDataOwnerRecord(path);
            else if (reader == u"AOT addon file")
                readAotAddonFile(path, 1024);
            else if (reader == u"AOT payload")
                hashAotBlob(path, 2, {});
            else if (reader == u"game definition")
                readGameInformation(game, work.path());
        });
        QVERIFY(timer.elapsed() < kGenerousBoundMs);
        QCOMPARE(failure, QString(message).replace(u'@', path));
    }
};

QTEST_GUILESS_MAIN(tst_NonRegularFiles)
#include "tst_nonregularfiles.moc"
