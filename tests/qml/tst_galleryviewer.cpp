// The screenshot viewer over the real screenshot models and tiny pictures in a temporary folder:
// its size, paging without wrap-around, the guarded delete and its failures, model resets, and
// what it decodes while closed and open.
#include "gamegallerymodel.h"
#include "hugepicture.h"
#include "kitfixture.h"
#include "screenshotlibrarymodel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;

namespace {

bool writePicture(const QString &path, QSize size, QColor color = QColor("#5a7fa0"))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    if (!image.save(path, "PNG"))
        return false;
    // One time for all, so the models list them by name.
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC), QFileDevice::FileModificationTime);
}

// Every picture of the window has finished loading, well or not.
bool picturesSettled(QQuickItem *root)
{
    if (root->inherits("QQuickImage") && root->property("status").toInt() == 2 /* Loading */)
        return false;
    for (QQuickItem *child : root->childItems()) {
        if (!picturesSettled(child))
            return false;
    }
    return true;
}

int countNamed(QQuickItem *root, const QString &name)
{
    int found = root->objectName() == name && root->isVisible() ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        found += countNamed(child, name);
    return found;
}

} // namespace

class tst_GalleryViewer : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void sizing_data();
    void sizing();
    void paging();
    void deleting_data();
    void deleting();
    void failedDelete();
    void libraryReset();
    void decodesOnlyWhatShows();
    void unreadablePictures();
    void screenshot_data();
    void screenshot();

private:
    void shots(int count, QSize size = QSize(40, 30));
    QObject *load(QObject *model, QSize window = QSize(1360, 840));
    QQuickItem *button(const QString &name) const
    {
        return itemByName(m_viewer->property("contentItem").value<QQuickItem *>(), name);
    }
    QObject *confirm() const { return m_viewer->property("deleteDialog").value<QObject *>(); }
    QQuickItem *confirmItem(const QString &name) const
    {
        return itemByName(confirm()->property("contentItem").value<QQuickItem *>(), name);
    }
    int current() const { return m_viewer->property("current").toInt(); }
    QString shown() const
    {
        QVariantMap record;
        QMetaObject::invokeMethod(m_gallery.get(), "screenshotAt", Q_RETURN_ARG(QVariantMap, record),
                                  Q_ARG(int, current()));
        return record.value("fileName").toString();
    }
    void open(int index);
    void replaceByFolder(const QString &name)
    {
        QVERIFY(QFile::remove(m_folder.filePath(name)));
        QVERIFY(QDir().mkpath(m_folder.filePath(name) + "/inner"));
    }

    std::unique_ptr<KitFixture> m_kit;
    std::unique_ptr<GameGalleryModel> m_gallery;
    QTemporaryDir m_folder;
    QObject *m_viewer = nullptr;
};

void tst_GalleryViewer::init()
{
    m_kit = std::make_unique<KitFixture>();
    QDir(m_folder.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_folder.path()));
    m_gallery = std::make_unique<GameGalleryModel>();
}

void tst_GalleryViewer::cleanup()
{
    // Popups still open when their window goes make the overlay's teardown crash.
    if (m_viewer) {
        QMetaObject::invokeMethod(confirm(), "close");
        QMetaObject::invokeMethod(m_viewer, "close");
        QTRY_VERIFY(!m_viewer->property("visible").toBool());
    }
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_gallery.reset();
    m_viewer = nullptr;
}

void tst_GalleryViewer::shots(int count, QSize size)
{
    for (int i = 0; i < count; ++i)
        QVERIFY(writePicture(m_folder.filePath(QStringLiteral("shot-%1.png").arg(i, 4, 10, QLatin1Char('0'))), size));
    m_gallery->setGallery(QVariantMap{{"directory", m_folder.path()}, {"prefix", "shot-"}});
    QCOMPARE(m_gallery->count(), count);
}

QObject *tst_GalleryViewer::load(QObject *model, QSize window)
{
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    m_kit->engine().rootContext()->setContextProperty("shots", model);
    QQuickItem *root = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\nRectangle { anchors.fill: parent; color: Theme.window\n"
        "AppButton { objectName: \"opener\"; text: \"View all\" }\n"
        "GalleryViewer { screenshots: shots; galleryTitle: \"Raiden Fighters\" } }", window));
    if (!root)
        return nullptr;
    root->setSize(window);
    m_viewer = findByName(root, "galleryDialog");
    return m_viewer;
}

void tst_GalleryViewer::open(int index)
{
    m_viewer->setProperty("captureIndex", index);
    QMetaObject::invokeMethod(m_viewer, "open");
    QTRY_VERIFY(m_viewer->property("opened").toBool());
    // Loaded before a test takes a file away, so that only the model can notice.
    QTRY_VERIFY(picturesSettled(m_kit->window()->contentItem()));
}

void tst_GalleryViewer::sizing_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("three 4:3") << 3 << QSize(400, 300) << QSize(1360, 840) << QSizeF(620.0 * 4 / 3 + 24, 760);
    QTest::newRow("three 16:9") << 3 << QSize(320, 180) << QSize(1360, 840) << QSizeF(1120, 756.5);
    QTest::newRow("one 4:3") << 1 << QSize(400, 300) << QSize(1360, 840) << QSizeF(694.0 * 4 / 3 + 24, 760);
    QTest::newRow("one 1:2 at 1040") << 1 << QSize(100, 200) << QSize(1040, 680) << QSizeF(480, 600);
}

void tst_GalleryViewer::sizing()
{
    QFETCH(int, count);
    QFETCH(QSize, picture);
    QFETCH(QSize, window);
    QFETCH(QSizeF, size);
    shots(count, picture);
    QVERIFY(load(m_gallery.get(), window));
    open(0);
    // The decoded size is rounded to whole pixels, which moves the aspect a little.
    QTRY_VERIFY(qAbs(m_viewer->property("width").toReal() - size.width()) < 0.2);
    QVERIFY(qAbs(m_viewer->property("height").toReal() - size.height()) < 0.2);
    QCOMPARE(m_viewer->property("chromeHeight").toReal(), count > 1 ? 140.0 : 66.0);
    QCOMPARE(button("galleryFilmstrip")->isVisible(), count > 1);
    QCOMPARE(button("galleryPrevious")->isVisible(), count > 1);
}

// Buttons and arrow keys page without wrapping; the counter and title follow.
void tst_GalleryViewer::paging()
{
    shots(3);
    QVERIFY(load(m_gallery.get()));
    QQuickItem *opener = itemByName(m_kit->window()->contentItem(), "opener");
    opener->forceActiveFocus(Qt::TabFocusReason);
    open(7); // beyond the last row: the last one
    QTRY_VERIFY(button("galleryClose")->hasActiveFocus());
    QCOMPARE(current(), 2);
    QCOMPARE(button("galleryCounter")->property("text").toString(), "3 / 3");
    QCOMPARE(button("galleryTitle")->property("text").toString(), "Raiden Fighters");
    QVERIFY(!button("galleryNext")->isEnabled());
    QTest::keyClick(m_kit->window(), Qt::Key_Right);
    QCOMPARE(current(), 2);
    QTest::keyClick(m_kit->window(), Qt::Key_Left);
    QTest::keyClick(m_kit->window(), Qt::Key_Left);
    QCOMPARE(current(), 0);
    QVERIFY(!button("galleryPrevious")->isEnabled());
    QTest::keyClick(m_kit->window(), Qt::Key_Left);
    QCOMPARE(current(), 0);
    QMetaObject::invokeMethod(button("galleryNext"), "clicked");
    QCOMPARE(current(), 1);
    QCOMPARE(button("galleryCounter")->property("text").toString(), "2 / 3");

    // While the confirmation shows, the arrows do nothing and Escape closes only it.
    QMetaObject::invokeMethod(button("galleryDelete"), "clicked");
    QTRY_VERIFY(confirm()->property("opened").toBool());
    QTRY_VERIFY(confirmItem("cancelScreenshotDelete")->hasActiveFocus());
    QTest::keyClick(m_kit->window(), Qt::Key_Right);
    QCOMPARE(current(), 1);
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!confirm()->property("visible").toBool());
    QVERIFY(m_viewer->property("visible").toBool());
    QTest::keyClick(m_kit->window(), Qt::Key_Right);
    QCOMPARE(current(), 2);
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_viewer->property("visible").toBool());
    QTRY_VERIFY(opener->hasActiveFocus());
}

void tst_GalleryViewer::deleting_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("after"); // empty: the viewer closed
    QTest::newRow("middle shows its follower") << 3 << 1 << "shot-0002.png";
    QTest::newRow("last shows the new last") << 3 << 2 << "shot-0001.png";
    QTest::newRow("the only one closes both") << 1 << 0 << "";
}

void tst_GalleryViewer::deleting()
{
    QFETCH(int, count);
    QFETCH(int, at);
    QFETCH(QString, after);
    shots(count);
    QVERIFY(load(m_gallery.get()));
    open(at);
    QMetaObject::invokeMethod(button("galleryDelete"), "clicked");
    QTRY_VERIFY(confirm()->property("opened").toBool());
    const QString name = QStringLiteral("shot-%1.png").arg(at, 4, 10, QLatin1Char('0'));
    QCOMPARE(confirmItem("deleteScreenshotMessage")->property("text").toString(),
             QString::fromUtf8("Delete “%1”? This cannot be undone.").arg(name));
    QMetaObject::invokeMethod(confirmItem("confirmScreenshotDelete"), "clicked");
    QVERIFY(!QFile::exists(m_folder.filePath(name)));
    QTRY_VERIFY(!confirm()->property("visible").toBool());
    if (after.isEmpty()) {
        QTRY_VERIFY(!m_viewer->property("visible").toBool());
    } else {
        QVERIFY(m_viewer->property("visible").toBool());
        QCOMPARE(shown(), after);
    }
}

// A delete the file system refuses stays in the confirmation, in the danger colour; the next
// Delete starts without the old message. Nothing else is deleted.
void tst_GalleryViewer::failedDelete()
{
    shots(3);
    QVERIFY(load(m_gallery.get()));
    open(1);
    QMetaObject::invokeMethod(button("galleryDelete"), "clicked");
    QTRY_VERIFY(confirm()->property("opened").toBool());
    // A folder where the picture was: root ignores permissions, but cannot unlink a folder. It
    // is put there just before the click, so the model's folder watcher has not reloaded yet.
    replaceByFolder("shot-0001.png");
    QMetaObject::invokeMethod(confirmItem("confirmScreenshotDelete"), "clicked");
    QVERIFY(confirm()->property("visible").toBool());
    QQuickItem *error = confirmItem("deleteScreenshotError");
    QVERIFY(error->isVisible());
    QVERIFY2(error->property("text").toString().startsWith("Could not delete screenshot"),
             qPrintable(error->property("text").toString()));
    QCOMPARE(colorOf(error, "color"), themeColor(m_kit->singleton("Theme"), "danger"));
    QCOMPARE(m_gallery->count(), 3);
    QVERIFY(QFile::exists(m_folder.filePath("shot-0000.png")) && QFile::exists(m_folder.filePath("shot-0002.png")));
    QMetaObject::invokeMethod(confirmItem("cancelScreenshotDelete"), "clicked");
    QTRY_VERIFY(!confirm()->property("visible").toBool());
    QCOMPARE(current(), 1);
    QMetaObject::invokeMethod(button("galleryDelete"), "clicked");
    QVERIFY(!confirmItem("deleteScreenshotError")->isVisible());
    QCOMPARE(m_gallery->error(), QString());
}

// The library model reloads on a delete: the position stays, clamped; a reset that keeps the
// file keeps it on screen.
void tst_GalleryViewer::libraryReset()
{
    shots(4);
    ScreenshotLibraryModel library;
    library.setDirectory(m_folder.path());
    library.setActive(true);
    QTRY_COMPARE(library.count(), 4);
    QVERIFY(load(&library));
    open(3);
    QVariantMap before = library.screenshotAt(3);
    QMetaObject::invokeMethod(button("galleryDelete"), "clicked");
    QTRY_VERIFY(confirm()->property("opened").toBool());
    QMetaObject::invokeMethod(confirmItem("confirmScreenshotDelete"), "clicked");
    QTRY_VERIFY(!confirm()->property("visible").toBool());
    QCOMPARE(library.count(), 3);
    QCOMPARE(current(), 2);
    QVERIFY(library.screenshotAt(2) != before);

    // A new file ahead of the shown one: the same file stays on screen.
    const QUrl shownFile = library.screenshotAt(1).value("fileUrl").toUrl();
    QMetaObject::invokeMethod(m_viewer, "select", Q_ARG(QVariant, 1));
    QVERIFY(writePicture(m_folder.filePath("shot-0000a.png"), QSize(40, 30)));
    QTRY_COMPARE(library.count(), 4); // the folder watcher reloads
    QVERIFY(m_viewer->property("visible").toBool());
    QCOMPARE(library.screenshotAt(current()).value("fileUrl").toUrl(), shownFile);
}

// Closed, nothing is decoded; open over 2,000 screenshots, only the picture in view and the
// thumbnails that show.
void tst_GalleryViewer::decodesOnlyWhatShows()
{
    shots(2000, QSize(8, 6));
    QVERIFY(load(m_gallery.get()));
    QQuickItem *overlay = m_kit->window()->contentItem();
    QCOMPARE(countNamed(overlay, "galleryPicture"), 0);
    QCOMPARE(countNamed(overlay, "filmThumb"), 0);
    open(1000);
    QTRY_COMPARE(countNamed(overlay, "galleryPicture"), 1);
    const int thumbs = countNamed(overlay, "filmThumb");
    QVERIFY2(thumbs > 0 && thumbs <= 13, qPrintable(QString::number(thumbs)));
    QMetaObject::invokeMethod(m_viewer, "close");
    QTRY_VERIFY(!m_viewer->property("visible").toBool());
    QCOMPARE(countNamed(overlay, "galleryPicture"), 0);
    QCOMPARE(countNamed(overlay, "filmThumb"), 0);
}

// A file that is no picture and one whose header claims 20000 × 20000 pixels show an empty 4:3
// panel at once; the viewer keeps working.
void tst_GalleryViewer::unreadablePictures()
{
    QVERIFY(QDir().mkpath(m_folder.path()));
    QFile broken(m_folder.filePath("shot-0000.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not a picture") > 0);
    broken.close();
    QVERIFY(hugepicture::write(m_folder.filePath("shot-0001.png")));
    m_gallery->setGallery(QVariantMap{{"directory", m_folder.path()}, {"prefix", "shot-"}});
    QCOMPARE(m_gallery->count(), 2);
    QVERIFY(load(m_gallery.get()));
    for (int row : {0, 1}) {
        open(row);
        QCOMPARE(current(), row);
        QQuickItem *picture = itemByName(m_viewer->property("contentItem").value<QQuickItem *>(), "galleryPicture");
        QVERIFY(picture);
        QTRY_COMPARE(picture->property("status").toInt(), 3); // Error
        QCOMPARE(m_viewer->property("imageAspect").toReal(), 4.0 / 3.0);
        QVERIFY(qAbs(m_viewer->property("width").toReal() - (620.0 * 4 / 3 + 24)) < 0.01);
        QTRY_VERIFY(picturesSettled(m_kit->window()->contentItem()));
        QMetaObject::invokeMethod(m_viewer, "close");
        QTRY_VERIFY(!m_viewer->property("visible").toBool());
    }
    for (const QString &warning : m_kit->takeWarnings()) {
        QVERIFY2(warning.contains("Cannot open") || warning.contains("Error decoding")
                     || warning.contains("allocation limit"),
                 qPrintable(warning));
    }
}

void tst_GalleryViewer::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("window");
    QTest::newRow("light-en-1040") << "Silver fox" << "en" << QSize(1040, 680);
    QTest::newRow("dark-en-2560") << "Graphite" << "en" << QSize(2560, 1440);
    QTest::newRow("light-zh_CN-2560") << "Silver fox" << "zh_CN" << QSize(2560, 1440);
    QTest::newRow("dark-zh_CN-1040") << "Graphite" << "zh_CN" << QSize(1040, 680);
}

// The viewer with a failed delete's confirmation, saved under <build>/screenshots/; the danger
// line is checked in the picture.
void tst_GalleryViewer::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QSize, window);
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    shots(4, QSize(320, 240));
    QVERIFY(load(m_gallery.get(), window));
    open(1);
    QMetaObject::invokeMethod(button("galleryDelete"), "clicked");
    QTRY_VERIFY(confirm()->property("opened").toBool());
    replaceByFolder("shot-0001.png");
    QMetaObject::invokeMethod(confirmItem("confirmScreenshotDelete"), "clicked");
    QVERIFY(confirmItem("deleteScreenshotError")->isVisible());
    QTest::qWait(300);
    const QImage image = m_kit->window()->grabWindow();
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + "/galleryviewer-" + QString::fromLatin1(QTest::currentDataTag()) + ".png"));
    // Some pixel of the error line's first glyphs is drawn in the danger colour.
    QQuickItem *error = confirmItem("deleteScreenshotError");
    const QColor danger = themeColor(m_kit->singleton("Theme"), "danger");
    bool found = false;
    for (int x = 0; x < 80 && !found; ++x) {
        for (int y = 0; y < 14 && !found; ++y)
            found = image.pixelColor(error->mapToScene(QPointF(x, y)).toPoint()) == danger;
    }
    QVERIFY(found);
}

QTEST_MAIN(tst_GalleryViewer)
#include "tst_galleryviewer.moc"
