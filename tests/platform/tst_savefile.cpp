#include "platform/savefile.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// Lowers the file-size limit of this process for one scope, so a write hits "disk full" at a
// known size; the previous limit comes back afterwards.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

class tst_SaveFile : public QObject
{
    Q_OBJECT

private slots:
    void commitsOnlyWholeFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("committed");
        QTest::newRow("fits") << 3000 << true;
        // Smaller than Qt's write buffer: every byte waits for the final flush inside commit.
        QTest::newRow("last buffer does not fit") << 10000 << false;
        QTest::newRow("larger than the buffer") << 70000 << false;
    }

    void commitsOnlyWholeFiles()
    {
        QFETCH(int, size);
        QFETCH(bool, committed);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("document.json"));
        {
            QFile previous(path);
            QVERIFY(previous.open(QIODevice::WriteOnly));
            previous.write("previous");
        }

        bool result = false;
        {
            const FileSizeLimit limit(4096);
            QSaveFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // As every caller does: a short write is never committed; the last buffered bytes
            // are the helper's to check.
            result = file.write(QByteArray(size, 'x')) == size && orvanel::platform::commitSaveFile(file);
        }
        QCOMPARE(result, committed);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), committed ? QByteArray(size, 'x') : QByteArray("previous"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("document.json")});
    }
};

QTEST_GUILESS_MAIN(tst_SaveFile)
#include "tst_savefile.moc"
