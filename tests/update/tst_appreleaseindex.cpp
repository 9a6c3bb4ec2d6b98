// The signed application release index: the gate every application update passes.
#include "appreleaseindex.h"
#include "packages/packageerror.h"

#include "updatetestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using updatetest::fullAsset;
using updatetest::indexOf;

namespace {

// The index with one member of its first asset replaced (an undefined value removes it).
QJsonObject withFirst(const char *member, const QJsonValue &value)
{
    // Starts from a complete, valid full entry for 1.2.0, so each row differs from a passing index
    // in one member only and any refusal belongs to that member.
    QJsonObject asset = fullAsset("1.2.0");
    // An undefined value selects removal, which rows use to test a missing member.
    if (value.isUndefined())
        asset.remove(member);
    else
        asset[member] = value;
    return indexOf({asset});
}

// Pads the index with white space to exactly `size` bytes.
QByteArray paddedTo(const QByteArray &index, qsizetype size)
{
    QByteArray padded = index;
    // Appends size minus the current length in spaces, which JSON allows after the root, so only
    // the length decides the outcome. Callers pass a size at least the index's length. Example: a
    // 20-byte index padded to 4194304 bytes gains 4194284 spaces.
    padded.append(QByteArray(size - index.size(), ' '));
    return padded;
}

} // namespace

// Feeds bytes and JSON objects through the release-index functions and compares the error text
// each one throws with the expected text; an empty expected string means the call has to return
// without throwing.
class tst_AppReleaseIndex : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    // Signs the test indexes with keys generated into m_keys by initTestCase; its keys() form the
    // trusted set handed to the parser.
    updatetest::Publisher m_publisher;

    // Signs the exact bytes with a key accepted for application releases by default, so the only
    // refusal left is the content's own. Returns the thrown error text, or an empty string when
    // parsing passes.
    QString refusalOf(const QByteArray &index, const QString &keyId = QStringLiteral("test-app")) const
    {
        return testkit::failureOfType<packages::Error>(
            [&] { parseAppReleaseIndex(index, m_publisher.sign(index, keyId), m_publisher.keys()); });
    }

private slots:
    // Every test signs with these keys, so a failed generation stops the run here, before any row
    // is tried.
    void initTestCase() { QVERIFY(m_publisher.generate(m_keys.path())); }

    void signedIndexIsReturnedUnchanged()
    {
        // A delta entry and an older full entry sit next to the newest one, showing that the
        // parser returns the whole signed object, not just the entries it would select.
        const QJsonObject index = indexOf({fullAsset("1.2.0"), updatetest::deltaAsset("1.2.0"), fullAsset("1.1.0")});
        const QByteArray bytes = updatetest::bytesOf(index);
        QCOMPARE(parseAppReleaseIndex(bytes, m_publisher.sign(bytes), m_publisher.keys()), index);
    }

    // The signature is checked over the exact bytes and before anything is parsed.
    void signatureComesFirst_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<bool>("tamper");
        QTest::addColumn<QString>("error");
        const QByteArray valid = updatetest::bytesOf(indexOf({fullAsset("1.2.0")}));
        // test-feed is a valid publisher key, but not for application releases, so a correct
        // signature made with it is still refused.
        QTest::newRow("core feed key") << valid << "test-feed" << false
                                       << "Publisher key is not authorized for application releases";
        QTest::newRow("one byte changed after signing") << valid << "test-app" << true
                                                        << "Publisher signature verification failed";
        // The same non-JSON bytes give two different errors: correctly signed they reach parsing
        // and fail as an invalid index; altered after signing they fail at the signature and are
        // never parsed.
        QTest::newRow("signed garbage is refused only after the signature")
            << QByteArray("not json") << "test-app" << false << "Invalid application release index";
        QTest::newRow("unsigned garbage is refused by the signature")
            << QByteArray("not json") << "test-app" << true << "Publisher signature verification failed";
    }

    void signatureComesFirst()
    {
        QFETCH(QByteArray, index);
        QFETCH(QString, keyId);
        QFETCH(bool, tamper);
        QFETCH(QString, error);
        const QByteArray signature = m_publisher.sign(index, keyId);
        QByteArray served = index;
        if (tamper)
            served[served.size() - 1] = served.back() == '}' ? ' ' : '}';
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { parseAppReleaseIndex(served, signature, m_publisher.keys()); }),
                 error);
    }

    void sizeLimits_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("error");
        // An empty body reports the size-limit error too, so zero bytes counts as out of range
        // rather than as an unparseable document.
        QTest::newRow("empty") << qsizetype(0) << "Application release index exceeds size limit";
        // Exactly the limit passes; the next row is one byte over and is refused.
        QTest::newRow("4 MiB") << qsizetype(kMaxAppReleaseIndexBytes) << QString();
        QTest::newRow("4 MiB and one byte") << qsizetype(kMaxAppReleaseIndexBytes + 1)
                                            << "Application release index exceeds size limit";
    }

    void sizeLimits()
    {
        QFETCH(qsizetype, size);
        QFETCH(QString, error);
        // The empty row uses an empty array because paddedTo cannot shrink the serialized empty
        // index; every other row pads that index up to the exact byte count.
        const QByteArray index = size == 0 ? QByteArray() : paddedTo(updatetest::bytesOf(indexOf({})), size);
        QCOMPARE(refusalOf(index), error);
    }

    void assetList_data()
    {
        QTest::addColumn<QJsonObject>("index");
        QTest::addColumn<QString>("error");
        const QString list = "Invalid application release list";
        QJsonArray many;
        // Builds 2048 full entries, 1.0.0 to 1.0.2047, which must all pass; the row after adds one
        // more and is refused, so 2048 is the maximum.
        for (int i = 0; i < 2048; ++i)
            many.append(fullAsset(QStringLiteral("1.0.%1").arg(i)));
        QTest::newRow("empty list") << indexOf({}) << QString();
        QTest::newRow("2048 entries") << QJsonObject{{"Assets", many}} << QString();
        // The 2048 row keeps its own copy of the array, taken when it was streamed into the table,
        // so this append changes only the rows that follow.
        many.append(fullAsset("2.0.0"));
        QTest::newRow("2049 entries") << QJsonObject{{"Assets", many}} << list;
        // The list has to be under Assets; any other member name counts as no list.
        QTest::newRow("no list") << QJsonObject{{"Releases", QJsonArray()}} << list;
        QTest::newRow("list is an object") << QJsonObject{{"Assets", QJsonObject()}} << list;
        // A non-object entry is refused with the per-entry error, not the list error.
        QTest::newRow("entry is a string") << QJsonObject{{"Assets", QJsonArray{"Orvanel"}}} << "Invalid application asset";
    }

    void assetList()
    {
        QFETCH(QJsonObject, index);
        QFETCH(QString, error);
        QCOMPARE(refusalOf(updatetest::bytesOf(index)), error);
    }

    void rootMustBeAnObject()
    {
        // A valid JSON array is still no index: the root has to be an object.
        QCOMPARE(refusalOf("[]"), "Invalid application release index");
        // Far deeper than any index: the parser refuses it instead of exhausting the stack.
        QCOMPARE(refusalOf(QByteArray(100000, '[') + QByteArray(100000, ']')), "Invalid application release index");
    }

    void entryMembers_data()
    {
        QTest::addColumn<QJsonObject>("index");
        QTest::addColumn<QString>("error");
        const QString identity = "Unexpected application release identity";
        const QString fileName = "Invalid or duplicate application asset filename";
        const QString hash = "Invalid application asset hash";
        const QString size = "Invalid application asset size";
        const QString notes = "Application update notes exceed size limit";
        // PackageId and Type are compared with their expected values case-sensitively, so a case
        // change is refused like a missing or unknown value.
        QTest::newRow("package id in other case") << withFirst("PackageId", "orvanel") << identity;
        QTest::newRow("package id missing") << withFirst("PackageId", QJsonValue::Undefined) << identity;
        QTest::newRow("type in other case") << withFirst("Type", "full") << identity;
        QTest::newRow("type unknown") << withFirst("Type", "Patch") << identity;
        // Version errors quote the offending text; a missing version leaves nothing after the
        // colon.
        QTest::newRow("version malformed") << withFirst("Version", "1.2") << "Invalid package version: 1.2";
        QTest::newRow("version leading zero prerelease") << withFirst("Version", "1.2.0-01")
                                                         << "Invalid prerelease version: 1.2.0-01";
        QTest::newRow("version missing") << withFirst("Version", QJsonValue::Undefined) << "Invalid package version: ";
        // The length limit counts the characters before .nupkg: 255 pass and 256 are refused.
        QTest::newRow("file name 255 before the suffix") << withFirst("FileName", QString(255, u'a') + ".nupkg") << QString();
        QTest::newRow("file name 256 before the suffix") << withFirst("FileName", QString(256, u'a') + ".nupkg") << fileName;
        QTest::newRow("file name with a folder") << withFirst("FileName", "../Orvanel.nupkg") << fileName;
        QTest::newRow("file name other suffix") << withFirst("FileName", "Orvanel.zip") << fileName;
        QTest::newRow("file name starting with a dot") << withFirst("FileName", ".Orvanel.nupkg") << fileName;
        QTest::newRow("file name with a line break") << withFirst("FileName", "Orvanel.nupkg\n") << fileName;
        QTest::newRow("file name a number") << withFirst("FileName", 5) << fileName;
        // Upper-case hex digits pass; the digest must have 64 characters, all hex digits.
        QTest::newRow("hash upper case") << withFirst("SHA256", QString(64, u'A')) << QString();
        QTest::newRow("hash short") << withFirst("SHA256", QString(63, u'a')) << hash;
        QTest::newRow("hash not hex") << withFirst("SHA256", QString(64, u'g')) << hash;
        // Size is a JSON number from 1 to 8589934592 (8 GiB) inclusive; 0, 8589934593, a fraction,
        // a string or a missing size are refused alike.
        QTest::newRow("size 8 GiB") << withFirst("Size", 8589934592.0) << QString();
        QTest::newRow("size 1") << withFirst("Size", 1) << QString();
        QTest::newRow("size 0") << withFirst("Size", 0) << size;
        QTest::newRow("size 8 GiB and one byte") << withFirst("Size", 8589934593.0) << size;
        QTest::newRow("size with a fraction") << withFirst("Size", 1.5) << size;
        QTest::newRow("size as text") << withFirst("Size", "100") << size;
        QTest::newRow("size missing") << withFirst("Size", QJsonValue::Undefined) << size;
        // Notes may be absent, but when present must be a string of at most 65536 characters; null
        // or a number is refused with the same error as an overlong text.
        QTest::newRow("notes of 65536 characters") << withFirst("NotesMarkdown", QString(65536, u'n')) << QString();
        QTest::newRow("notes of 65537 characters") << withFirst("NotesMarkdown", QString(65537, u'n')) << notes;
        QTest::newRow("notes a number") << withFirst("NotesMarkdown", 5) << notes;
        QTest::newRow("notes null") << withFirst("NotesMarkdown", QJsonValue::Null) << notes;
        QTest::newRow("notes missing") << withFirst("NotesMarkdown", QJsonValue::Undefined) << QString();
        // Members the parser does not check pass with any value.
        QTest::newRow("other members pass untested") << withFirst("SHA1", 42) << QString();

        // The second entry takes the first's file name in upper case; names are compared without
        // case, so it is a duplicate even though the versions differ.
        QJsonObject twin = fullAsset("1.3.0");
        twin["FileName"] = updatetest::fileNameFor("1.2.0").toUpper();
        QTest::newRow("file names differing in case") << indexOf({fullAsset("1.2.0"), twin}) << fileName;
        // These two names are equal once case is folded, so the second is refused as a duplicate.
        QJsonObject german = fullAsset("1.3.0");
        german["FileName"] = "strasse.nupkg";
        QJsonObject folded = fullAsset("1.4.0");
        folded["FileName"] = "STRASSE.nupkg";
        QTest::newRow("file names folded alike") << indexOf({german, folded}) << fileName;
        // A full and a delta entry may share a version.
        QTest::newRow("full and delta of one version") << indexOf({fullAsset("1.2.0"), updatetest::deltaAsset("1.2.0")})
                                                       << QString();
        // Two full entries of one version with different file names pass parsing;
        // selectFullRelease is the step that refuses that pair.
        QTest::newRow("two full of one version pass here") << indexOf({fullAsset("1.2.0"), [] {
                                                                 QJsonObject other = fullAsset("1.2.0");
                                                                 other["FileName"] = "Other.nupkg";
                                                                 return other;
                                                             }()})
                                                           << QString();
    }

    void entryMembers()
    {
        QFETCH(QJsonObject, index);
        QFETCH(QString, error);
        QCOMPARE(refusalOf(updatetest::bytesOf(index)), error);
    }

    void selectFull_data()
    {
        QTest::addColumn<QJsonObject>("index");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("error");
        // Same version as the plain 1.2.0 entry but another file name, so only the duplicate-full
        // rule can refuse the pair.
        QJsonObject other = fullAsset("1.2.0");
        other["FileName"] = "Other.nupkg";
        QTest::newRow("found") << indexOf({fullAsset("1.1.0"), fullAsset("1.2.0")}) << "1.2.0" << QString();
        // Only Full entries are candidates, so a delta listed first for the version is skipped.
        QTest::newRow("delta of the version is ignored") << indexOf({updatetest::deltaAsset("1.2.0"), fullAsset("1.2.0")})
                                                         << "1.2.0" << QString();
        QTest::newRow("two full of the version") << indexOf({fullAsset("1.2.0"), other}) << "1.2.0"
                                                 << "Duplicate full application version";
        QTest::newRow("absent") << indexOf({fullAsset("1.1.0")}) << "1.2.0"
                                << "Selected application version is absent from the signed index";
        QTest::newRow("only a delta") << indexOf({updatetest::deltaAsset("1.2.0")}) << "1.2.0"
                                      << "Selected application version is absent from the signed index";
        // Selection compares the Version text exactly, so 1.2.0+build does not match 1.2.0.
        QTest::newRow("versions compare as text") << indexOf({fullAsset("1.2.0+build")}) << "1.2.0"
                                                  << "Selected application version is absent from the signed index";
    }

    void selectFull()
    {
        QFETCH(QJsonObject, index);
        QFETCH(QString, version);
        QFETCH(QString, error);
        // Filled only when the call returns; on success it has to equal the whole signed entry for
        // the version.
        QJsonObject selected;
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { selected = selectFullRelease(index, version); }), error);
        if (error.isEmpty())
            QCOMPARE(selected, fullAsset(version));
    }

    void channelVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("error");
        const QString prerelease = "Stable channel cannot install a prerelease application version";
        // Prereleases are refused only on the channel named in lower case with stable; build
        // metadata, even containing a dash, does not make a prerelease.
        QTest::newRow("release on stable") << "1.2.0" << "linux-x64-stable" << QString();
        QTest::newRow("build metadata on stable") << "1.2.0+build.7" << "linux-x64-stable" << QString();
        QTest::newRow("build metadata with a dash") << "1.2.0+build-7" << "linux-x64-stable" << QString();
        QTest::newRow("prerelease on stable") << "1.2.0-beta.1" << "linux-x64-stable" << prerelease;
        QTest::newRow("prerelease with metadata on stable") << "1.2.0-rc+b" << "linux-x64-stable" << prerelease;
        QTest::newRow("prerelease on beta") << "1.2.0-beta.1" << "linux-x64-beta" << QString();
        QTest::newRow("stable is matched in its case") << "1.2.0-beta.1" << "linux-x64-Stable" << QString();
        // The version is validated on every channel, the beta one included.
        QTest::newRow("malformed anywhere") << "1.2" << "linux-x64-beta" << "Invalid package version: 1.2";
        QTest::newRow("absent") << QString() << "linux-x64-stable" << "Invalid package version: ";
    }

    void channelVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, channel);
        QFETCH(QString, error);
        // A null version leaves the Version member out to test its absence; an empty string would
        // be stored as a value.
        QJsonObject asset;
        if (!version.isNull())
            asset["Version"] = version;
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { checkChannelVersion(asset, channel); }), error);
    }

    void frameworkCandidate_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("matches");
        // With no member named nothing changes, so the candidate built from the signed entry has
        // to match it.
        QTest::newRow("identical") << QString() << QString() << true;
        // The value upper upper-cases the candidate's digest, which still matches; a file name in
        // other case does not.
        QTest::newRow("digest in upper case") << "SHA256" << "upper" << true;
        QTest::newRow("package id") << "PackageId" << "orvanel" << false;
        QTest::newRow("version") << "Version" << "1.2.1" << false;
        QTest::newRow("type") << "Type" << "Delta" << false;
        QTest::newRow("file name in other case") << "FileName" << "orvanel-1.2.0-full.nupkg" << false;
        QTest::newRow("digest") << "SHA256" << QString(64, u'0') << false;
        QTest::newRow("size") << "Size" << "1001" << false;
        // The largest unsigned 64-bit value, which toULongLong parses exactly, must not match the
        // signed size of 1000 either.
        QTest::newRow("size beyond the signed range") << "Size" << "18446744073709551615" << false;
    }

    void frameworkCandidate()
    {
        QFETCH(QString, member);
        QFETCH(QString, value);
        QFETCH(bool, matches);
        const QJsonObject signedAsset = fullAsset("1.2.0");
        // Builds the candidate from the signed entry, then blanks sha1 and notesHtml; the
        // identical row still matches, so these members are not compared.
        platform::UpdaterAsset candidate = platform::assetFromJson(signedAsset);
        candidate.sha1 = candidate.notesHtml = QStringLiteral("");
        // Only the member named by the row is changed, so a refusal can come from that member
        // alone.
        if (member == u"PackageId")
            candidate.packageId = value;
        else if (member == u"Version")
            candidate.version = value;
        else if (member == u"Type")
            candidate.type = value;
        else if (member == u"FileName")
            candidate.fileName = value;
        else if (member == u"SHA256")
            candidate.sha256 = value == u"upper" ? candidate.sha256.toUpper() : value;
        else if (member == u"Size")
            candidate.size = value.toULongLong();
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { matchFrameworkAsset(signedAsset, candidate); }),
                 matches ? QString() : "Update candidate differs from the signed release index");
    }

    // A signed entry without a whole size matches no candidate.
    void signedSizeMustBeWhole()
    {
        QJsonObject signedAsset = fullAsset("1.2.0");
        // 1000.5 is not a whole number, so it cannot equal the candidate size 1000; every other
        // argument below is taken from this same entry.
        signedAsset["Size"] = 1000.5;
        QCOMPARE(testkit::failureOfType<packages::Error>([&] {
                     matchSignedAsset(signedAsset, "Orvanel", "1.2.0", "Full", updatetest::fileNameFor("1.2.0"),
                                      signedAsset["SHA256"].toString(), 1000);
                 }),
                 "Update candidate differs from the signed release index");
    }

    void downloadedPackage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("layout"); // "file", "link", "folder", "missing", "fifo"
        QTest::addColumn<QString>("error");
        const QString changed = "Downloaded application package is missing or changed";
        // A file of 3 MiB plus 17 bytes whose digest and size equal the signed entry.
        QTest::newRow("matching") << QByteArray(3 * 1024 * 1024 + 17, 'p') << "file" << QString();
        // Same length with other bytes passes the size check and fails only on the digest, so the
        // two errors tell size and content apart.
        QTest::newRow("same size, other content") << QByteArray(3 * 1024 * 1024 + 17, 'q') << "file"
                                                  << "Downloaded application package checksum mismatch";
        QTest::newRow("shorter") << QByteArray(1024, 'p') << "file" << changed;
        // A symbolic link is refused even when its target holds the right bytes; the folder,
        // missing and pipe rows show that the path has to name a regular file.
        QTest::newRow("link to the right content") << QByteArray(3 * 1024 * 1024 + 17, 'p') << "link" << changed;
        QTest::newRow("folder") << QByteArray() << "folder" << changed;
        QTest::newRow("missing") << QByteArray() << "missing" << changed;
        QTest::newRow("named pipe") << QByteArray() << "fifo" << changed;
    }

    void downloadedPackage()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, layout);
        QFETCH(QString, error);
        const QByteArray expected(3 * 1024 * 1024 + 17, 'p');
        QTemporaryDir folder;
        const QString path = folder.filePath("Orvanel-1.2.0-full.nupkg");
        if (layout == u"file") {
            QVERIFY(testkit::writeFile(path, content));
        } else if (layout == u"link") {
            QVERIFY(testkit::writeFile(folder.filePath("elsewhere"), content));
            QVERIFY(QFile::link(folder.filePath("elsewhere"), path));
        } else if (layout == u"folder") {
            QVERIFY(QDir(folder.path()).mkdir("Orvanel-1.2.0-full.nupkg"));
        } else if (layout == u"fifo") {
            // Opening a named pipe for reading blocks until a writer appears, so the check has to
            // refuse it without reading it.
            QVERIFY(testkit::run("mkfifo", {path}));
        }
        // The signed digest is upper case while the matching row passes, so the digest comparison
        // ignores case.
        const QJsonObject signedAsset = fullAsset("1.2.0", expected.size(), testkit::sha256Hex(expected).toUpper());
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { verifyDownloadedPackage(path, signedAsset, {}); }), error);
    }

    void downloadedPackageStopsWhenCancelled()
    {
        QTemporaryDir folder;
        const QByteArray content(2 * 1024 * 1024, 'p');
        QVERIFY(testkit::writeFile(folder.filePath("p.nupkg"), content));
        std::stop_source stop;
        // The stop is requested before the call, so verification has to check the token and end
        // with the cancellation error instead of finishing the 2 MiB file.
        stop.request_stop();
        QCOMPARE(testkit::failureOfType<packages::Error>([&] {
                     verifyDownloadedPackage(folder.filePath("p.nupkg"),
                                             fullAsset("1.2.0", content.size(), testkit::sha256Hex(content)), stop.get_token());
                 }),
                 "Operation cancelled");
    }

    void packageFileName_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("result");
        const QString invalid = "Invalid application package filename";
        QTest::newRow("valid") << "/cache/app-packages" << "Orvanel-1.2.0-full.nupkg"
                               << "/cache/app-packages/Orvanel-1.2.0-full.nupkg";
        QTest::newRow("climbing") << "/cache/app-packages" << "../Orvanel.nupkg" << invalid;
        QTest::newRow("absolute") << "/cache/app-packages" << "/etc/Orvanel.nupkg" << invalid;
        QTest::newRow("line break") << "/cache/app-packages" << "Orvanel.nupkg\n" << invalid;
        // An empty directory is refused with its own error, although the file name is valid.
        QTest::newRow("no folder") << QString() << "Orvanel-1.2.0-full.nupkg" << "Application package directory is unavailable";
    }

    void packageFileName()
    {
        QFETCH(QString, directory);
        QFETCH(QString, fileName);
        QFETCH(QString, result);
        QString path;
        const QString error = testkit::failureOfType<packages::Error>([&] { path = checkPackageFileName(directory, fileName); });
        // Success rows expect the joined path and failure rows the error text, so one column holds
        // both.
        QCOMPARE(error.isEmpty() ? path : error, result);
    }
};

QTEST_GUILESS_MAIN(tst_AppReleaseIndex)
#include "tst_appreleaseindex.moc"
