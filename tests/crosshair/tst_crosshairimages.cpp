/*
 * Exercises CrosshairProfiles' PNG handling on a private TempLibrary. An import stores the chosen
 * file once, named after its lower-case SHA-256 digest, and profiles refer to it through their
 * "sha256" field; a stored file is deleted only when no profile, saved game or draft owner still
 * names it. Other tests seed documents directly to show that malformed digests, linked folders,
 * linked files and damaged stored files never lead to reading, painting or deleting anything.
 * Every test builds its own temporary library, and one test also opens a second, short-lived
 * library on the same paths.
 */
#include "crosshairappearance.h"
#include "crosshairpng.h"
#include "crosshairtestsupport.h"

#include "../support/specialfiles.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;
using namespace crosshairtest;

namespace {

// The error expected when the image folder, one of its parents or a stored image file is a
// symbolic link.
const QString kUnavailableFolder = QStringLiteral("The crosshair data directory is unavailable.");

// Gives 64 lower-case hex characters, the same form the library uses for stored file names.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Returns empty bytes when the file cannot be opened, so a missing file never compares equal
    // to real content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns a library profile into a saved-game player entry by adding the player number and setting
// templateId to the profile's id.
QVariantMap pngPlayer(const QVariantMap &profile, int player)
{
    QVariantMap values = profile;
    values.insert("player", player);
    values.insert("templateId", profile.value("id"));
    return values;
}

} // namespace

class tst_CrosshairImages : public QObject
{
    Q_OBJECT

private slots:
    void importStoresContentAddressed();
    void identicalFilesShareOneStoredFile();
    void importRefusals_data();
    void importRefusals();
    void takenNameReleasesTheFile_data();
    void takenNameReleasesTheFile();
    void damagedStoredFileIsNeverOverwritten();
    void symbolicLinksRefused_data();
    void symbolicLinksRefused();
    void linkedImageFile();
    void storedDigestsAreCheckedBeforeUse_data();
    void storedDigestsAreCheckedBeforeUse();
    void replacePng();
    void draftProtection();
    void draftOwnerDestroyed();
    void unreadableLibraryKeepsImages();
    void savedGameKeepsItsImage();
    void renderReadsTheStoredFile_data();
    void renderReadsTheStoredFile();
};

void tst_CrosshairImages::importStoresContentAddressed()
{
    TempLibrary library;
    const auto profiles = library.make();
    const QByteArray bytes = pngBytes(48, QColor(255, 255, 255));
    // The leading and trailing spaces in the name are trimmed away, and this first successful
    // import raises revision from 0 to 1.
    const QString id = profiles->importPng(library.file("in/target.png", bytes), " Target ");
    QVERIFY2(!id.isEmpty(), qPrintable(profiles->error()));
    QCOMPARE(profiles->revision(), 1);

    // The file name is what sha256sum says of the chosen file.
    QProcess sum;
    // Computes the digest independently with the external sha256sum tool, which must be on the
    // PATH. The digest is the first space-separated field of its output.
    sum.start("sha256sum", {library.dir.filePath("in/target.png")});
    QVERIFY(sum.waitForFinished(10000));
    const QString expected = QString::fromLatin1(sum.readAllStandardOutput()).section(' ', 0, 0);
    QCOMPARE(expected.size(), 64);
    QCOMPARE(library.storedImages(), QStringList{expected + ".png"});
    QCOMPARE(readAll(library.imagesFolder() + "/" + expected + ".png"), bytes);

    const QVariantMap profile = profiles->profile(id);
    QCOMPARE(profile.value("name").toString(), QStringLiteral("Target"));
    QCOMPARE(profile.value("style").toString(), QStringLiteral("png"));
    QCOMPARE(profile.value("sha256").toString(), expected);
    // pixels is the side length of the square image, 48 here.
    QCOMPARE(profile.value("pixels").toInt(), 48);
    QCOMPARE(profile.value("tint").toString(), QStringLiteral("white"));
    QCOMPARE(profile.value("available").toBool(), true);
    QCOMPARE(profile.value("image").toUrl(), QUrl::fromLocalFile(library.imagesFolder() + "/" + expected + ".png"));
    // 8 is the 7 profiles of an empty library (see importRefusals) plus this import.
    QCOMPARE(profiles->profiles().size(), 8);
}

// Three profiles that name the same bytes share one stored file, and the file goes only when the
// last of them is removed.
void tst_CrosshairImages::identicalFilesShareOneStoredFile()
{
    TempLibrary library;
    const auto profiles = library.make();
    const QByteArray bytes = pngBytes(32);
    const QString first = profiles->importPng(library.file("a.png", bytes), "First");
    const QString second = profiles->importPng(library.file("b.png", bytes), "Second");
    const QString copy = profiles->duplicate(first, "Copy");
    QVERIFY(!first.isEmpty() && !second.isEmpty() && !copy.isEmpty());
    QCOMPARE(library.storedImages().size(), 1);

    QVERIFY(profiles->remove(first));
    QVERIFY(profiles->remove(copy));
    QCOMPARE(library.storedImages().size(), 1);
    QVERIFY(profiles->remove(second));
    QVERIFY(library.storedImages().isEmpty());
}

void tst_CrosshairImages::importRefusals_data()
{
    // A name under the temporary folder, a URL with a scheme, or "kind:" and what stands there
    // instead of a file.
    QTest::addColumn<QString>("file");
    // A null bytes value means nothing is written, so the path stays missing, stays a folder or is
    // made into a special object.
    QTest::addColumn<QByteArray>("bytes"); // written to file unless null
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");

    const QByteArray valid = pngBytes(32);
    // An acTL chunk placed after IHDR marks the PNG as animated, which is enough to get it
    // refused.
    const QByteArray acTL = chunk("acTL", QByteArray(8, '\0'));
    QTest::newRow("not a local file") << "https://example.invalid/a.png" << QByteArray() << "A"
                                      << "Choose a local PNG file.";
    QTest::newRow("missing file") << "missing.png" << QByteArray() << "A" << "Choose a local PNG file.";
    QTest::newRow("a folder") << "." << QByteArray() << "A" << "Choose a local PNG file.";
    // Answered at once: a FIFO would otherwise hold the import until something writes into it.
    for (const QString &kind : testkit::notAFileKinds()) {
        if (kind != QLatin1String("folder"))
            QTest::addRow("a %s", qPrintable(kind)) << "kind:" + kind << QByteArray() << "A" << "Choose a local PNG file.";
    }
    // paddedTo grows the file with a private ancillary chunk, so the PNG stays decodable and only
    // its size crosses the limit. The row "exactly 2 MiB" below shows that the limit itself is
    // accepted.
    QTest::newRow("one byte over 2 MiB") << "big.png" << paddedTo(valid, orvanel::crosshair::kMaxPngBytes + 1)
                                         << "A" << "The PNG could not be read or exceeds 2 MiB.";
    // A JPEG gets the "choose a PNG" message rather than the "could not be read" message used for
    // oversized files.
    QTest::newRow("JPEG") << "photo.jpg" << QByteArray("\xff\xd8\xff\xe0 not really", 15) << "A"
                          << "Choose a PNG image no larger than 2 MiB.";
    QTest::newRow("animated") << "anim.png" << withChunkAfterHeader(valid, acTL) << "A"
                              << "Choose a static PNG image.";
    // Cutting 20 bytes removes IEND (12 bytes) and the end of the image data, which the library
    // reports as damage.
    QTest::newRow("truncated") << "cut.png" << valid.left(valid.size() - 20) << "A" << "The PNG image is damaged.";
    QTest::newRow("rectangular") << "wide.png" << pngBytes(filledSquare(40, 20, Qt::white)) << "A"
                                 << "The image must be square, with each side between 16 and 512 pixels.";
    QTest::newRow("invisible") << "clear.png" << pngBytes(32, Qt::transparent) << "A"
                               << "The image is fully transparent.";
    // A valid file with a name that is only spaces fails on the name, because it is empty once
    // trimmed.
    QTest::newRow("name of spaces") << "ok.png" << valid << "  " << kNameForm;
    QTest::newRow("exactly 2 MiB") << "full.png" << paddedTo(valid, orvanel::crosshair::kMaxPngBytes) << "A" << "";
}

void tst_CrosshairImages::importRefusals()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, error);

    TempLibrary library;
    const auto profiles = library.make();
    QUrl url;
    // A string with a scheme is used as it is. "kind:" builds a special object at chosen.png.
    // Otherwise the bytes are written, or the path is left with nothing at it.
    if (file.contains("://")) {
        url = QUrl(file);
    } else if (file.startsWith("kind:")) {
        url = QUrl::fromLocalFile(library.dir.filePath("chosen.png"));
        QVERIFY(testkit::makeNotAFile(file.mid(5), url.toLocalFile()));
    }
    else if (!bytes.isNull())
        url = library.file(file, bytes);
    else
        url = QUrl::fromLocalFile(library.dir.filePath(file));

    QSignalSpy changed(profiles.get(), &CrosshairProfiles::changed);
    const QString id = profiles->importPng(url, name);
    QCOMPARE(profiles->error(), error.isEmpty() ? QString() : error);
    QCOMPARE(id.isEmpty(), !error.isEmpty());
    // changed is emitted exactly once for every import attempt, whether it succeeds or is refused,
    // and error() is empty after a success.
    QCOMPARE(changed.size(), 1);
    if (error.isEmpty())
        return;
    // A refusal leaves no trace: revision stays 0, no file is stored and only the 7 starting
    // profiles remain.
    QCOMPARE(profiles->revision(), 0);
    QVERIFY(library.storedImages().isEmpty());
    QCOMPARE(profiles->profiles().size(), 7);
}

void tst_CrosshairImages::takenNameReleasesTheFile_data()
{
    QTest::addColumn<bool>("otherwiseUsed");
    QTest::newRow("file only stored for the import") << false;
    QTest::newRow("file used by another profile") << true;
}

// Name clashes ignore case ("TAKEN" against "Taken"). The refused import leaves no file of its
// own, and the shared file stays only when an earlier PNG profile still names it.
void tst_CrosshairImages::takenNameReleasesTheFile()
{
    QFETCH(bool, otherwiseUsed);
    TempLibrary library;
    const auto profiles = library.make();
    const QByteArray bytes = pngBytes(20);
    if (otherwiseUsed)
        QVERIFY(!profiles->importPng(library.file("a.png", bytes), "Taken").isEmpty());
    else
        QVERIFY(!profiles->saveTemplate(orvanel::crosshair::presetAppearance("ring"), "Taken").isEmpty());

    QVERIFY(profiles->importPng(library.file("b.png", bytes), "TAKEN").isEmpty());
    QCOMPARE(profiles->error(), kNameTaken);
    QCOMPARE(library.storedImages().size(), otherwiseUsed ? 1 : 0);
}

// A file that already sits at the digest's name with other content is reported as damaged and
// keeps its bytes; it is neither reused nor replaced.
void tst_CrosshairImages::damagedStoredFileIsNeverOverwritten()
{
    TempLibrary library;
    const QByteArray bytes = pngBytes(32);
    const QString stored = library.imagesFolder() + "/" + sha256(bytes) + ".png";
    QDir().mkpath(library.imagesFolder());
    QFile damaged(stored);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("garbage");
    damaged.close();

    const auto profiles = library.make();
    QVERIFY(profiles->importPng(library.file("a.png", bytes), "A").isEmpty());
    QCOMPARE(profiles->error(), QStringLiteral("The saved crosshair image is damaged."));
    QCOMPARE(readAll(stored), QByteArray("garbage"));
}

void tst_CrosshairImages::symbolicLinksRefused_data()
{
    QTest::addColumn<QString>("linked"); // which folder is a link to a folder elsewhere
    QTest::newRow("image folder") << "state/crosshairs/images";
    QTest::newRow("its parent folder") << "state/crosshairs";
}

void tst_CrosshairImages::symbolicLinksRefused()
{
    QFETCH(QString, linked);
    TempLibrary library;
    const QString elsewhere = library.dir.filePath("elsewhere");
    QDir().mkpath(elsewhere + "/images");
    // Creates the link's parent so QFile::link has somewhere to put the link.
    QDir().mkpath(QFileInfo(library.dir.filePath(linked)).absolutePath());
    // When the parent is the link, elsewhere/images shows up as state/crosshairs/images through
    // it.
    const QString target = linked.endsWith("images") ? elsewhere + "/images" : elsewhere;
    QVERIFY(QFile::link(target, library.dir.filePath(linked)));

    const auto profiles = library.make();
    QVERIFY(profiles->importPng(library.file("a.png", pngBytes(32)), "A").isEmpty());
    QCOMPARE(profiles->error(), kUnavailableFolder);
    QVERIFY(QDir(elsewhere + "/images").isEmpty());

    // A file placed behind the link by someone else is neither shown, painted nor deleted.
    const QByteArray bytes = pngBytes(24);
    const QString digest = sha256(bytes);
    library.file("elsewhere/images/" + digest + ".png", bytes);
    // seed replaces the whole document and writes profile "p" directly, without the checks that
    // importPng makes.
    library.seed({{"profiles", QJsonObject{{"p", QJsonObject{{"name", "P"}, {"style", "png"}, {"colorMode", "player"},
                                                              {"sha256", digest}, {"pixels", 24}}}}}});
    const QVariantMap profile = profiles->profile("p");
    QCOMPARE(profile.value("available").toBool(), false);
    QVERIFY(!profile.contains("image"));
    QVERIFY(profiles->renderImage(profile, 1).isNull());
    // remove succeeds but leaves the file behind the link in place.
    QVERIFY(profiles->remove("p"));
    QVERIFY(QFileInfo::exists(elsewhere + "/images/" + digest + ".png"));
}

// Here the stored file itself is a link, to outside.png, which has exactly the content the digest
// names.
void tst_CrosshairImages::linkedImageFile()
{
    TempLibrary library;
    const auto profiles = library.make();
    const QByteArray bytes = pngBytes(32);
    const QString digest = sha256(bytes);
    const QUrl outside = library.file("outside.png", bytes);
    QDir().mkpath(library.imagesFolder());
    const QString link = library.imagesFolder() + "/" + digest + ".png";
    QVERIFY(QFile::link(outside.toLocalFile(), link));

    QVERIFY(profiles->importPng(outside, "A").isEmpty());
    QCOMPARE(profiles->error(), kUnavailableFolder);

    library.seed({{"profiles", QJsonObject{{"p", QJsonObject{{"name", "P"}, {"style", "png"}, {"colorMode", "player"},
                                                              {"sha256", digest}, {"pixels", 32}}}}}});
    QCOMPARE(profiles->profile("p").value("available").toBool(), false);
    QVERIFY(profiles->renderImage(profiles->profile("p"), 1).isNull());
    QVERIFY(profiles->remove("p"));
    // Removing the profile deletes neither the link nor the file it points to.
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(outside.toLocalFile()));
}

void tst_CrosshairImages::storedDigestsAreCheckedBeforeUse_data()
{
    QTest::addColumn<QString>("digest");
    // Each row changes one thing about a valid digest, here the digest of "x".
    const QString valid = sha256("x");
    QTest::newRow("upper case") << valid.toUpper();
    QTest::newRow("63 digits") << valid.left(63);
    QTest::newRow("65 digits") << valid + "0";
    QTest::newRow("line break after the digits") << valid + "\n";
    QTest::newRow("path separator") << "../victim";
    // 3 + 61 characters make 64, so a length check alone would not reject this path.
    QTest::newRow("path in 64 characters") << "../" + valid.left(61);
    QTest::newRow("empty") << "";
}

// A digest from the stored document that is not exactly 64 lower-case hexadecimal digits never
// becomes a path: nothing is shown, painted or deleted.
void tst_CrosshairImages::storedDigestsAreCheckedBeforeUse()
{
    QFETCH(QString, digest);
    TempLibrary library;
    const auto profiles = library.make();
    QVERIFY(profiles->imagePath(digest).isEmpty());

    // Plant a file at every place such a digest could point to.
    const QByteArray bytes = pngBytes(32);
    QDir().mkpath(library.imagesFolder());
    QStringList planted{library.root() + "/crosshairs/victim.png", library.imagesFolder() + "/" + digest + ".png",
                        library.root() + "/crosshairs/" + digest.mid(3) + ".png"};
    for (const QString &path : planted) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    planted.removeIf([](const QString &path) { return !QFileInfo::exists(path); });
    QVERIFY(!planted.isEmpty());

    QJsonObject image{{"name", "P"}, {"style", "png"}, {"sha256", digest}, {"pixels", 32}, {"colorMode", "player"}};
    // The same bad digest goes into a profile and into saved game entry "g/p1", so the game
    // cleanup path is tried too.
    library.seed({{"profiles", QJsonObject{{"p", image}}}, {"games", QJsonObject{{"g/p1", image}}}});
    const QVariantMap profile = profiles->profile("p");
    QCOMPARE(profile.value("available").toBool(), false);
    QVERIFY(!profile.contains("image"));
    QVERIFY(profiles->renderImage(profile, 1).isNull());
    QVERIFY(profiles->previewImage(profile).isEmpty());
    // The game save that names the bad digest is refused, while replacing the game entry with a
    // ring style succeeds and deletes nothing.
    QVERIFY(!profiles->saveGame("g", {pngPlayer(profile, 1)}));
    QVERIFY(profiles->saveGame("g", {QVariantMap{{"player", 1}, {"style", "ring"}}}));
    QVERIFY(profiles->remove("p"));
    QObject owner;
    // Protecting and releasing draft images that carry the bad digest must delete nothing either.
    profiles->protectDraftImages(&owner, {profile});
    profiles->releaseDraftImages(&owner);
    for (const QString &path : planted)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
}

void tst_CrosshairImages::replacePng()
{
    TempLibrary library;
    const auto profiles = library.make();
    const QByteArray oldBytes = pngBytes(32, QColor(255, 255, 255));
    const QByteArray newBytes = pngBytes(64, QColor(250, 250, 250));
    const QString id = profiles->importPng(library.file("old.png", oldBytes), "Swap");
    // Size and tint are edited first to show that replacing the image keeps them.
    QVERIFY(profiles->edit(id, {{"size", 90}, {"tint", "solid"}}));

    // Built-in ids and unknown ids give the same built-in message, and the stored file is
    // untouched.
    QVERIFY(!profiles->replacePng("builtin-cross", library.file("new.png", newBytes)));
    QCOMPARE(profiles->error(), QStringLiteral("Duplicate a built-in profile before editing it."));
    QVERIFY(!profiles->replacePng("unknown", library.file("new.png", newBytes)));
    QCOMPARE(profiles->error(), QStringLiteral("Duplicate a built-in profile before editing it."));
    QCOMPARE(library.storedImages(), QStringList{sha256(oldBytes) + ".png"});

    // The same image again keeps the file.
    QVERIFY(profiles->replacePng(id, library.file("old.png", oldBytes)));
    QCOMPARE(library.storedImages(), QStringList{sha256(oldBytes) + ".png"});

    // A bad file changes nothing.
    QVERIFY(!profiles->replacePng(id, library.file("bad.png", "not a png")));
    QCOMPARE(profiles->profile(id).value("sha256").toString(), sha256(oldBytes));

    const int revision = profiles->revision();
    // A successful replacement raises revision by one, updates sha256 and pixels, keeps name, size
    // and tint, and deletes the old file because nothing else names it.
    QVERIFY(profiles->replacePng(id, library.file("new.png", newBytes)));
    QCOMPARE(profiles->revision(), revision + 1);
    const QVariantMap replaced = profiles->profile(id);
    QCOMPARE(replaced.value("sha256").toString(), sha256(newBytes));
    QCOMPARE(replaced.value("pixels").toInt(), 64);
    QCOMPARE(replaced.value("name").toString(), QStringLiteral("Swap"));
    QCOMPARE(replaced.value("size").toInt(), 90);
    QCOMPARE(replaced.value("tint").toString(), QStringLiteral("solid"));
    QCOMPARE(library.storedImages(), QStringList{sha256(newBytes) + ".png"});

    // An old image still shared by a copy stays.
    const QString copy = profiles->duplicate(id, "Copy");
    QVERIFY(profiles->replacePng(id, library.file("old.png", oldBytes)));
    QCOMPARE(library.storedImages().size(), 2);
    QVERIFY(profiles->remove(copy));
    QCOMPARE(library.storedImages(), QStringList{sha256(oldBytes) + ".png"});
}

void tst_CrosshairImages::draftProtection()
{
    TempLibrary library;
    const auto profiles = library.make();
    const QByteArray bytes = pngBytes(32);
    const QString id = profiles->importPng(library.file("a.png", bytes), "Drafted");
    const QVariantMap draft = profiles->profile(id);

    profiles->protectDraftImages(nullptr, {draft});
    QObject owner;
    // A later call from the same owner replaces its list, and entries without a PNG are ignored.
    profiles->protectDraftImages(&owner, {draft, QVariantMap{{"style", "cross"}}});
    profiles->protectDraftImages(&owner, {draft});
    QVERIFY(profiles->remove(id));
    QCOMPARE(library.storedImages().size(), 1);

    // Dropping the draft from the owner's list releases it.
    profiles->protectDraftImages(&owner, {});
    QVERIFY(library.storedImages().isEmpty());

    // Release deletes only what nothing else uses.
    const QString again = profiles->importPng(library.file("a.png", bytes), "Again");
    profiles->protectDraftImages(&owner, {profiles->profile(again)});
    // The release keeps the file because profile "Again" still names it. A second release has
    // nothing to drop, and removing the profile then deletes the file.
    profiles->releaseDraftImages(&owner);
    QCOMPARE(library.storedImages().size(), 1);
    profiles->releaseDraftImages(&owner);
    QVERIFY(profiles->remove(again));
    QVERIFY(library.storedImages().isEmpty());
}

void tst_CrosshairImages::draftOwnerDestroyed()
{
    TempLibrary library;
    const auto profiles = library.make();
    const QString id = profiles->importPng(library.file("a.png", pngBytes(32)), "Drafted");
    auto *owner = new QObject;
    profiles->protectDraftImages(owner, {profiles->profile(id)});
    // Protecting the same profile twice still ends with a single release: deleting the owner frees
    // the file.
    profiles->protectDraftImages(owner, {profiles->profile(id)});
    QVERIFY(profiles->remove(id));
    QCOMPARE(library.storedImages().size(), 1);
    delete owner;
    QVERIFY(library.storedImages().isEmpty());

    // A library that goes first leaves the files and the owner alone.
    const QString other = profiles->importPng(library.file("b.png", pngBytes(40)), "Other");
    QObject survivor;
    {
        // This second library on the same paths is destroyed before survivor, and its protection
        // ends with it, so the main library can delete the file afterwards.
        CrosshairProfiles shortLived(nullptr, library.root(), library.databasePath());
        shortLived.protectDraftImages(&survivor, {profiles->profile(other)});
    }
    QVERIFY(profiles->remove(other));
    QVERIFY(library.storedImages().isEmpty());
}

// While the stored library cannot be read, nobody can tell whether it still names a file.
void tst_CrosshairImages::unreadableLibraryKeepsImages()
{
    TempLibrary library;
    const auto profiles = library.make();
    const QString id = profiles->importPng(library.file("a.png", pngBytes(32)), "Kept");
    QObject owner;
    profiles->protectDraftImages(&owner, {profiles->profile(id)});
    // The first 30 bytes of the JSON payload do not form a readable document. The release must
    // delete no file and must not rewrite the payload.
    const QByteArray damaged = library.rawPayload().left(30);
    library.seedRaw(damaged);
    profiles->releaseDraftImages(&owner);
    QCOMPARE(library.storedImages().size(), 1);
    QCOMPARE(library.rawPayload(), damaged);
}

void tst_CrosshairImages::savedGameKeepsItsImage()
{
    TempLibrary library;
    const auto profiles = library.make();
    const QString id = profiles->importPng(library.file("a.png", pngBytes(32)), "Game image");
    QVERIFY2(profiles->saveGame("g", {pngPlayer(profiles->profile(id), 1)}), qPrintable(profiles->error()));
    // Even after the profile is removed, the saved game still names the file, so the file stays
    // and the game's player 1 still renders.
    QVERIFY(profiles->remove(id, true));
    QCOMPARE(library.storedImages().size(), 1);
    QVERIFY(!profiles->renderImage(profiles->gameProfile("g", 1), 1).isNull());

    // Replacing the game's player with a ring style drops the last reference, so the file is
    // deleted.
    QVERIFY(profiles->saveGame("g", {QVariantMap{{"player", 1}, {"style", "ring"}}}));
    QVERIFY(library.storedImages().isEmpty());
}

void tst_CrosshairImages::renderReadsTheStoredFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("painted");
    QTest::newRow("intact") << "" << true;
    QTest::newRow("file missing") << "delete" << false;
    QTest::newRow("content changed") << "rewrite" << false;
    QTest::newRow("digest one character off") << "digest" << false;
    QTest::newRow("switched off") << "off" << false;
    QTest::newRow("no crosshair template") << "none" << false;
}

void tst_CrosshairImages::renderReadsTheStoredFile()
{
    QFETCH(QString, change);
    QFETCH(bool, painted);
    TempLibrary library;
    const auto profiles = library.make();
    const QByteArray bytes = pngBytes(48);
    const QString id = profiles->importPng(library.file("a.png", bytes), "Pic");
    QVariantMap values = profiles->profile(id);
    const QString stored = library.imagesFolder() + "/" + sha256(bytes) + ".png";
    if (change == "delete") {
        // Deleting the stored file or rewriting it with other pixels makes rendering fail, because
        // the file's content is compared with the digest before it is painted.
        QFile::remove(stored);
    } else if (change == "rewrite") {
        QFile file(stored);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(48, Qt::red));
    } else if (change == "digest") {
        QString digest = values.value("sha256").toString();
        // Flips the character at index 10 between '0' and '1', so the digest always differs from
        // the stored file's name.
        digest[10] = digest[10] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        values.insert("sha256", digest);
    } else if (change == "off") {
        values.insert("visibility", "off");
    } else if (change == "none") {
        values.insert("templateId", "builtin-none");
    }
    // Rendered for player 2, the white 48-pixel image keeps its size and is painted in #78dcff,
    // the same colour defaultColor gives player 2.
    const QImage image = profiles->renderImage(values, 2);
    QCOMPARE(!image.isNull(), painted);
    if (painted) {
        QCOMPARE(image.size(), QSize(48, 48));
        QCOMPARE(image.pixelColor(10, 10), QColor("#78dcff"));
    }
}

QTEST_MAIN(tst_CrosshairImages)
#include "tst_crosshairimages.moc"
