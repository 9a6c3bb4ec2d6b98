/*
 * Tests the startup-location checks: whether a path lies inside any of a list of folders, which
 * temporary folders the environment names, whether the program started from one of them (read
 * through APPIMAGE), and whether an interactive display is present. initTestCase builds one
 * fixture tree under a temporary folder: Temp, Temp2 and Other, each holding an empty prog file,
 * plus linkToTemp, a symbolic link to Temp. Data rows write paths with the @tmp@ placeholder, and
 * expand replaces it with the real folder at run time. Before each test, init clears the
 * temporary-folder and APPIMAGE variables and forces the offscreen platform, so every row starts
 * from the same environment.
 */
#include "platform/startuplocation.h"
#include "platform/startupmessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::platform;

class tst_StartupLocation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // The text is taken by value, so replacing every @tmp@ leaves the caller's string untouched.
    QString expand(QString text) const { return text.replace(QLatin1String("@tmp@"), m_tmp.path()); }

    // A "-" in a data row removes the variable, so a row can tell an unset variable from an empty
    // one, as the "blank values" row does with "" for TMP.
    static void setOrUnset(const char *name, const QString &value)
    {
        if (value == QLatin1String("-"))
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        for (const char *folder : {"Temp", "Temp2", "Other"})
            QVERIFY(QDir(m_tmp.path()).mkpath(folder));
        for (const char *file : {"Temp/prog", "Temp2/prog", "Other/prog"}) {
            // The file only has to exist: opening it for writing creates it empty, and the QFile
            // destructor closes it at the end of each loop pass.
            QFile program(m_tmp.filePath(file));
            QVERIFY(program.open(QIODevice::WriteOnly));
        }
        // The link to Temp lets rows check that links are resolved on both sides of a comparison.
        QVERIFY(QFile::link(m_tmp.filePath("Temp"), m_tmp.filePath("linkToTemp")));
    }

    // This runs before every test function and before every data row, so no variable set by one
    // row reaches the next.
    void init()
    {
        // No box may ever open from a test.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char *name : {"TEMP", "TMP", "TMPDIR", "APPIMAGE"})
            qunsetenv(name);
    }

    void isWithinAny_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("within");
        QTest::newRow("inside") << "@tmp@/Temp/prog" << QStringList{"@tmp@/Temp"} << true;
        QTest::newRow("folder with trailing slash") << "@tmp@/Temp/prog" << QStringList{"@tmp@/Temp/"} << true;
        QTest::newRow("second folder matches") << "@tmp@/Temp/prog" << QStringList{"@tmp@/Other", "@tmp@/Temp"} << true;
        // Temp2 begins with the letters of Temp, so a plain string prefix test would accept it;
        // the expected false means whole path segments are compared.
        QTest::newRow("sibling sharing the name's start") << "@tmp@/Temp2/prog" << QStringList{"@tmp@/Temp"} << false;
        // A folder does not count as lying within itself.
        QTest::newRow("the folder itself is not inside it") << "@tmp@/Temp" << QStringList{"@tmp@/Temp"} << false;
        QTest::newRow("letter case counts") << "@tmp@/Temp/prog" << QStringList{"@tmp@/TEMP"} << false;
        QTest::newRow("program reached through a link") << "@tmp@/linkToTemp/prog" << QStringList{"@tmp@/Temp"} << true;
        QTest::newRow("folder named through a link") << "@tmp@/Temp/prog" << QStringList{"@tmp@/linkToTemp"} << true;
        QTest::newRow("dot segments cleaned") << "@tmp@/Other/../Temp/./prog" << QStringList{"@tmp@/Temp"} << true;
        // Neither path exists, so neither can be resolved to a canonical form; the expected true
        // shows they are then compared as written.
        QTest::newRow("missing path compared as written") << "@tmp@/gone/x" << QStringList{"@tmp@/gone"} << true;
        // Folders that are empty or only whitespace match nothing, instead of standing for the
        // root or the current folder.
        QTest::newRow("blank folders skipped") << "@tmp@/Temp/prog" << QStringList{"", "   ", "\t"} << false;
        QTest::newRow("garbage folders skipped")
            << "@tmp@/Temp/prog" << QStringList{QString(3, QChar(0xFFFD)), "/" + QString(5000, 'a'), QString("a") + QChar(0) + "b"}
            << false;
        // Surrounding spaces, by contrast, are trimmed before the comparison.
        QTest::newRow("folder padded with spaces") << "@tmp@/Temp/prog" << QStringList{"  @tmp@/Temp  "} << true;
    }

    void isWithinAny()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, folders);
        QFETCH(bool, within);
        for (QString &folder : folders)
            folder = expand(folder);
        QCOMPARE(orvanel::platform::isWithinAny(expand(path), folders), within);
    }

    void temporaryFolders_data()
    {
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("tmp");
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<QStringList>("expected");
        // With none of the three variables set, the list falls back to /tmp alone.
        QTest::newRow("nothing set") << "-" << "-" << "-" << QStringList{"/tmp"};
        QTest::newRow("blank values") << "   " << "" << "-" << QStringList{"/tmp"};
        // Relative values are dropped in the same way as blank ones, so /tmp is the fallback
        // again.
        QTest::newRow("relative value") << "." << "tmp" << "-" << QStringList{"/tmp"};
        // Qt's temporary folder is the canonical form of TMPDIR, empty when that does not exist.
        QTest::newRow("all three") << "/a" << "/b" << "/c" << QStringList{"/a", "/b", "/c"};
        // TMPDIR is listed as written, through the link, and then its resolved form Temp follows,
        // taken from Qt's temporary folder.
        QTest::newRow("existing TMPDIR") << "-" << "-" << "@tmp@/linkToTemp"
                                         << QStringList{"@tmp@/linkToTemp", "@tmp@/Temp"};
    }

    void temporaryFolders()
    {
        QFETCH(QString, temp);
        QFETCH(QString, tmp);
        QFETCH(QString, tmpdir);
        QFETCH(QStringList, expected);
        setOrUnset("TEMP", temp);
        setOrUnset("TMP", tmp);
        // Only TMPDIR goes through expand, because no TEMP or TMP value in the rows uses @tmp@.
        setOrUnset("TMPDIR", expand(tmpdir));
        for (QString &folder : expected)
            folder = expand(folder);
        QCOMPARE(orvanel::platform::temporaryFolders(), expected);
    }

    void startupLocation_data()
    {
        QTest::addColumn<QString>("appImage");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("refused");
        // refused means the program is judged to have started from a temporary folder named by the
        // given variable.
        QTest::newRow("image in TMPDIR") << "@tmp@/Temp/prog" << "TMPDIR" << "@tmp@/Temp" << true;
        QTest::newRow("image in TEMP") << "@tmp@/Temp/prog" << "TEMP" << "@tmp@/Temp" << true;
        QTest::newRow("image in TMP, through a link") << "@tmp@/linkToTemp/prog" << "TMP" << "@tmp@/Temp" << true;
        QTest::newRow("image elsewhere") << "@tmp@/Other/prog" << "TMPDIR" << "@tmp@/Temp" << false;
        // A garbage folder value matches nothing, so the start is not refused.
        QTest::newRow("garbage in TEMP") << "@tmp@/Other/prog" << "TEMP" << QString::fromUtf8("\xff\xfe/\x01") << false;
    }

    void startupLocation()
    {
        QFETCH(QString, appImage);
        QFETCH(QString, variable);
        QFETCH(QString, folder);
        QFETCH(bool, refused);
        qputenv("TMPDIR", m_tmp.filePath("Other/none").toUtf8()); // keeps /tmp itself out of the list
        // APPIMAGE stands in for the program path, so startupProgramPath returns it instead of the
        // test binary's path.
        qputenv("APPIMAGE", expand(appImage).toUtf8());
        qputenv(variable.toLatin1(), expand(folder).toUtf8());
        QCOMPARE(startupProgramPath(), expand(appImage));
        // temporaryLaunchPath returns the program path only when the start is refused and an empty
        // string otherwise; checkStartupLocation returns true when the start is allowed.
        QCOMPARE(temporaryLaunchPath(), refused ? expand(appImage) : QString());
        QCOMPARE(checkStartupLocation(), !refused);
    }

    void programPathIsTheRunningExecutable()
    {
        // init has cleared APPIMAGE, so the program path is the canonical path of the running test
        // binary.
        QCOMPARE(startupProgramPath(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }

    void noPathIsTooLongHere()
    {
        // A 400-character path gets no warning here, and no warning is given as an empty string.
        QCOMPARE(installationPathWarning("/" + QString(400, 'x')), QString());
    }

    void interactiveDisplay_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<bool>("interactive");
        QTest::newRow("X display") << "-" << ":0" << "-" << true;
        QTest::newRow("Wayland display") << "-" << "-" << "wayland-0" << true;
        QTest::newRow("no display") << "-" << "-" << "-" << false;
        // Empty display variables count the same as unset ones.
        QTest::newRow("empty display") << "-" << "" << "" << false;
        // Offscreen and minimal platforms mean no interactive display, even with DISPLAY set;
        // options after the colon do not change that.
        QTest::newRow("offscreen despite a display") << "offscreen" << ":0" << "-" << false;
        QTest::newRow("minimal with options") << "minimal:enable_fonts" << ":0" << "-" << false;
        QTest::newRow("platform list") << "wayland;xcb" << "-" << "wayland-0" << true;
        // The linuxfb framebuffer counts as interactive without any display variable.
        QTest::newRow("framebuffer") << "linuxfb" << "-" << "-" << true;
    }

    void interactiveDisplay()
    {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(bool, interactive);
        // Both display variables are restored before the comparison, because a failing QCOMPARE
        // returns from the function; QT_QPA_PLATFORM needs no restoring, since init sets it again.
        const QByteArray saved[] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
        setOrUnset("QT_QPA_PLATFORM", platform);
        setOrUnset("DISPLAY", display);
        setOrUnset("WAYLAND_DISPLAY", wayland);
        const bool result = hasInteractiveDisplay();
        qputenv("DISPLAY", saved[0]);
        qputenv("WAYLAND_DISPLAY", saved[1]);
        QCOMPARE(result, interactive);
    }
};

QTEST_GUILESS_MAIN(tst_StartupLocation)
#include "tst_startuplocation.moc"
