// The space a file occupies on its volume, as the storage overview counts it.
#include "platform/allocatedsize.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace orvanel::platform;

namespace {

constexpr qint64 kMiB = 1048576;

QString failureOf(const QString &path)
{
    try {
        allocatedFileSize(path);
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class tst_AllocatedSize : public QObject
{
    Q_OBJECT

private slots:
    // A sparse file counts what was written, not its length.
    void sparseFile()
    {
        const QTemporaryDir folder;
        QFile file(folder.filePath("sparse.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(10 * kMiB));
        QVERIFY(file.seek(4 * kMiB));
        QCOMPARE(file.write(QByteArray(kMiB, 'x')), kMiB);
        file.close();
        QCOMPARE(QFileInfo(file).size(), 10 * kMiB);
        const qint64 allocated = allocatedFileSize(file.fileName());
        QVERIFY2(allocated >= kMiB && allocated < 2 * kMiB, qPrintable(QString::number(allocated)));
    }

    // A link is measured itself, never its target.
    void linkIsNotFollowed()
    {
        const QTemporaryDir folder;
        QFile target(folder.filePath("target.bin"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        QCOMPARE(target.write(QByteArray(kMiB, 'x')), kMiB);
        target.close();
        QVERIFY(QFile::link(target.fileName(), folder.filePath("link")));
        QVERIFY(allocatedFileSize(folder.filePath("link")) < kMiB);
    }

    // A file that vanished occupies nothing; anything else that cannot be read is an error.
    void failures_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "missing.bin" << qint64(0) << QString();
        QTest::newRow("below a file") << "file.txt/child" << qint64(0) << QString();
        QTest::newRow("name too long") << QString(5000, u'n') << qint64(0) << "Cannot read allocated file size";
    }

    void failures()
    {
        QFETCH(QString, relative);
        QFETCH(qint64, bytes);
        QFETCH(QString, error);
        const QTemporaryDir folder;
        QFile file(folder.filePath("file.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString path = folder.filePath(relative);
        QCOMPARE(failureOf(path), error);
        if (error.isEmpty())
            QCOMPARE(allocatedFileSize(path), bytes);
    }
};

QTEST_GUILESS_MAIN(tst_AllocatedSize)
#include "tst_allocatedsize.moc"
