// Where the program makes its scratch folders: only in the system's temporary folder as it
// resolves, never at the file system's root or in the working folder in its place.
#include "privatetemporaryfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace orvanel::platform;

class tst_PrivateTemporaryFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The original TMPDIR value, kept so cleanup can restore it.
    QByteArray m_savedTemporary;
    // Kept apart from the value, so an unset TMPDIR is told apart from one set to an empty string.
    bool m_temporarySet = false;

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("folder"))));
        // The entry named "link" points at the entry named "folder".
        QVERIFY(QFile::link(m_tmp.filePath(QStringLiteral("folder")), m_tmp.filePath(QStringLiteral("link"))));
        QFile file(m_tmp.filePath(QStringLiteral("file")));
        // Opening for writing creates the empty entry named "file".
        QVERIFY(file.open(QIODevice::WriteOnly));
        m_temporarySet = qEnvironmentVariableIsSet("TMPDIR");
        m_savedTemporary = qgetenv("TMPDIR");
    }

    // Runs after each row so the row's TMPDIR does not leak into later rows or tests.
    void cleanup()
    {
        if (m_temporarySet)
            qputenv("TMPDIR", m_savedTemporary);
        else
            qunsetenv("TMPDIR");
    }

    void rule_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("folder"); // below the test's folder; empty when none may be made
        QTest::newRow("a folder") << "folder" << "folder";
        QTest::newRow("a link to a folder") << "link" << "folder";
        QTest::newRow("a folder that does not exist") << "missing" << "";
        QTest::newRow("a file") << "file" << "";
    }

    void rule()
    {
        QFETCH(QString, setup);
        QFETCH(QString, folder);
        qputenv("TMPDIR", QFile::encodeName(m_tmp.filePath(setup)));

        // The canonical path is used, so the link row expects the folder the link resolves to.
        const QString expected = folder.isEmpty() ? QString() : QFileInfo(m_tmp.filePath(folder)).canonicalFilePath();
        QCOMPARE(temporaryFolder(), expected);
        const std::unique_ptr<QTemporaryDir> made = privateTemporaryFolder(QStringLiteral("scratch-XXXXXX"));
        if (folder.isEmpty()) {
            // On failure, the message shows the path of the folder that should not have been made.
            QVERIFY2(!made, made ? qPrintable(made->path()) : "");
            return;
        }
        QVERIFY(made && made->isValid());
        // The scratch folder must sit directly in the resolved temporary folder.
        QCOMPARE(QFileInfo(made->path()).path(), expected);
        QVERIFY(QFileInfo(made->path()).fileName().startsWith(QLatin1String("scratch-")));
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(made->path()).constData(), &info), 0);
        // Only the owner may enter, read or write the scratch folder.
        QCOMPARE(info.st_mode & 07777, 0700u);
    }
};

QTEST_GUILESS_MAIN(tst_PrivateTemporaryFolder)
#include "tst_privatetemporaryfolder.moc"
