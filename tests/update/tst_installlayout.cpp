// Whether the running program sits in an installation laid out for self-update.
#include "installlayout.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;

namespace {

// Writes a two-line shell script at path and sets its permissions outright to owner read and
// write, adding owner execute only when executable is true. It returns false if either the write
// or the permission change fails, so callers can wrap it in QVERIFY.
bool makeExecutable(const QString &path, bool executable = true)
{
    if (!testkit::writeFile(path, "#!/bin/sh\n"))
        return false;
    // setPermissions replaces every bit, so a helper made with executable false has no execute bit
    // for anyone.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    return QFile::setPermissions(path, permissions);
}

} // namespace

// Each folder-rule row builds a directory tree under a fresh QTemporaryDir, probes it with
// probeInstallLayout and compares the result with the InstallLayout the rule should name. The
// AppImage rows do the same inside a usr/bin folder, and the last test shows that any other
// platform string finds nothing.
class tst_InstallLayout : public QObject
{
    Q_OBJECT

private slots:
    // The folder rule, which this program's updater uses.
    void folderRule_data()
    {
        QTest::addColumn<QString>("application"); // the application folder below the root
        QTest::addColumn<QStringList>("setUp");   // what exists besides the application folder
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("portable");
        // setUp entries are paths below the root. A trailing slash makes a folder, and a name
        // starting with Update becomes a script, without the execute bit under "noexec:". Anything
        // else becomes a file holding "content", or an empty file under "empty:". complete is the
        // smallest set the rows treat as a match.
        const QStringList complete{"current/sq.version", "Update"};
        QTest::newRow("installed") << "current" << complete << true << false;
        QTest::newRow("portable file") << "current" << (complete + QStringList{".portable"}) << true << true;
        QTest::newRow("empty portable file counts") << "current" << (complete + QStringList{"empty:.portable"}) << true << true;
        QTest::newRow("portable folder does not count") << "current" << (complete + QStringList{".portable/"}) << true << false;
        // This row and the next require the application folder name to be exactly "current": other
        // case or a suffix is not enough.
        QTest::newRow("folder named Current") << "Current" << QStringList{"Current/sq.version", "Update"} << false << false;
        QTest::newRow("folder named current2") << "current2" << QStringList{"current2/sq.version", "Update"} << false << false;
        QTest::newRow("no sq.version") << "current" << QStringList{"Update", ".portable"} << false << false;
        QTest::newRow("sq.version is a folder") << "current" << QStringList{"current/sq.version/", "Update"} << false << false;
        QTest::newRow("no helper") << "current" << QStringList{"current/sq.version"} << false << false;
        QTest::newRow("helper without the execute bit") << "current" << QStringList{"current/sq.version", "noexec:Update"}
                                                        << false << false;
        QTest::newRow("Windows helper name") << "current" << QStringList{"current/sq.version", "Update.exe"} << false << false;
        QTest::newRow("helper is a folder") << "current" << QStringList{"current/sq.version", "Update/"} << false << false;
    }

    void folderRule()
    {
        QFETCH(QString, application);
        QFETCH(QStringList, setUp);
        QFETCH(bool, found);
        QFETCH(bool, portable);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(application));
        for (const QString &entry : setUp) {
            // section(u':', -1) drops any "empty:" or "noexec:" prefix, so "noexec:Update" becomes
            // root/Update. An entry without a colon is used whole.
            const QString path = root.filePath(entry.section(u':', -1));
            // The slash test comes first, so "Update/" and "current/sq.version/" become folders
            // even though the first starts with Update.
            if (entry.endsWith(u'/'))
                QVERIFY(QDir().mkpath(path));
            else if (entry.section(u':', -1).startsWith(u"Update"))
                QVERIFY(makeExecutable(path, !entry.startsWith(u"noexec:")));
            else
                QVERIFY(testkit::writeFile(path, entry.startsWith(u"empty:") ? QByteArray() : "content"));
        }

        // The cache root lies inside the temporary root, so the check that it was never created
        // looks at a path no other test touches.
        const QString cacheRoot = root.filePath("cache");
        // The third argument is empty because the folder rule takes no AppImage path.
        const std::optional<InstallLayout> layout =
            probeInstallLayout(kFolderLayout, root.filePath(application), QString(), cacheRoot);
        QCOMPARE(layout.has_value(), found);
        if (!found)
            return;
        // The expected layout uses the absolute form of the temporary root.
        const QString rootPath = QDir(root.path()).absolutePath();
        // For "installed" the root is the parent of current, the helper is root/Update and
        // packages go to cache/app-packages. The manifest and application folder come from
        // current, and portable is taken from the row.
        QCOMPARE(*layout, (InstallLayout{rootPath, rootPath + "/Update", cacheRoot + "/app-packages",
                                         rootPath + "/current/sq.version", rootPath + "/current", portable}));
        // The packages folder is named, not made.
        QVERIFY(!QFileInfo::exists(cacheRoot));
    }

    // The AppImage rule: recognised, though this build does not replace AppImages.
    void appImageRule_data()
    {
        QTest::addColumn<QString>("appImage"); // "image": an existing file; "relative"; "" (unset); "folder"
        QTest::addColumn<bool>("helperExecutable");
        QTest::addColumn<bool>("found");
        QTest::newRow("found") << "image" << true << true;
        QTest::newRow("APPIMAGE unset") << "" << true << false;
        QTest::newRow("APPIMAGE relative") << "relative" << true << false;
        QTest::newRow("APPIMAGE a folder") << "folder" << true << false;
        QTest::newRow("UpdateNix not executable") << "image" << false << false;
    }

    void appImageRule()
    {
        QFETCH(QString, appImage);
        QFETCH(bool, helperExecutable);
        QFETCH(bool, found);
        QTemporaryDir root;
        // Unlike the folder rule, sq.version and the UpdateNix helper sit inside the application
        // folder itself.
        const QString application = root.filePath("usr/bin");
        QVERIFY(QDir().mkpath(application));
        QVERIFY(testkit::writeFile(application + "/sq.version", "content"));
        QVERIFY(makeExecutable(application + "/UpdateNix", helperExecutable));
        // Both candidate images exist in every row, so only the chosen path decides the result.
        // folder.AppImage is a directory bearing the image's name.
        QVERIFY(testkit::writeFile(root.filePath("Orvanel.AppImage"), "image"));
        QVERIFY(QDir().mkpath(root.filePath("folder.AppImage")));
        // image stays empty for the "" row, which is the unset case.
        QString image;
        if (appImage == u"image")
            image = root.filePath("Orvanel.AppImage");
        else if (appImage == u"relative")
            image = "Orvanel.AppImage";
        else if (appImage == u"folder")
            image = root.filePath("folder.AppImage");

        // "/cache" is never created; the rule only names app-packages below it.
        const std::optional<InstallLayout> layout = probeInstallLayout(kAppImageLayout, application, image, "/cache");
        QCOMPARE(layout.has_value(), found);
        // For a match the layout's root is the image file itself, and portable is true.
        if (found)
            QCOMPARE(*layout, (InstallLayout{image, application + "/UpdateNix", "/cache/app-packages",
                                             application + "/sq.version", application, true}));
    }

    void otherRulesFindNothing_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("macos") << "macos";
        QTest::newRow("Windows in capitals") << "Windows";
        QTest::newRow("empty") << "";
    }

    // The tree matches the folder rule's "installed" row, so only the platform string can make
    // these rows find nothing, including "Windows" in capitals and the empty string.
    void otherRulesFindNothing()
    {
        QFETCH(QString, platform);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("current"));
        QVERIFY(testkit::writeFile(root.filePath("current/sq.version"), "content"));
        QVERIFY(makeExecutable(root.filePath("Update")));
        // A std::optional without a value converts to false.
        QVERIFY(!probeInstallLayout(platform, root.filePath("current"), QString(), "/cache"));
    }
};

QTEST_GUILESS_MAIN(tst_InstallLayout)
#include "tst_installlayout.moc"
