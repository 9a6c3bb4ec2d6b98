/*
 * Checks the preview images that the profile store hands to the interface: previewImage returns a
 * PNG data URL that must match renderImage pixel for pixel, and an empty URL when there is nothing
 * to draw. Two cases load a small QML scene through an engine whose context exposes the store as
 * crosshairProfiles. One shows that Image items accept the URL. The other shows that an editor's
 * draft protection keeps a removed profile's image file until the editor is destroyed. Each case
 * works in its own TempLibrary.
 */
#include "crosshairappearance.h"
#include "crosshairtestsupport.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

using namespace orvanel;
using namespace crosshairtest;

class tst_CrosshairPreview : public QObject
{
    Q_OBJECT

private slots:
    void dataUrlMatchesTheMasterImage_data();
    void dataUrlMatchesTheMasterImage();
    void nothingToShow_data();
    void nothingToShow();
    void qmlImageShowsThePreview();
    void qmlDraftsProtectTheirImages();
};

void tst_CrosshairPreview::dataUrlMatchesTheMasterImage_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<int>("player");
    QTest::addColumn<QString>("centre");
    // Leaving out the player argument must behave as player 1; the expected centre colours differ
    // by player, which shows that the player's colour is applied.
    QTest::newRow("player 1 by default") << crosshair::presetAppearance("dot") << 0 << "#ff7878";
    QTest::newRow("player 3") << crosshair::presetAppearance("dot") << 3 << "#ffdc64";
}

void tst_CrosshairPreview::dataUrlMatchesTheMasterImage()
{
    QFETCH(QVariantMap, values);
    QFETCH(int, player);
    QFETCH(QString, centre);
    TempLibrary library;
    const auto profiles = library.make();
    // Player 0 in a row stands for calling without a player argument.
    const QUrl url = player == 0 ? profiles->previewImage(values) : profiles->previewImage(values, player);
    const QString text = url.toString();
    const QString prefix = QStringLiteral("data:image/png;base64,");
    QVERIFY(text.startsWith(prefix));
    // Strips the data-URL prefix and decodes the base64 payload as PNG.
    const QImage decoded = QImage::fromData(QByteArray::fromBase64(text.mid(prefix.size()).toLatin1()), "PNG");
    QCOMPARE(decoded.size(), QSize(256, 256));
    QCOMPARE(decoded.pixelColor(128, 128).name(), centre);
    // Converting to RGBA8888 makes the PNG comparable with renderImage, so the URL must be a
    // lossless encoding of the master image for the same player.
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGBA8888),
             profiles->renderImage(values, player == 0 ? 1 : player));
}

void tst_CrosshairPreview::nothingToShow_data()
{
    QTest::addColumn<QVariantMap>("values");
    // Each value set must yield an empty URL: a size out of range, a preset name used as a style,
    // visibility off, or the no-crosshair template.
    QTest::newRow("size out of range") << QVariantMap{{"size", 200}};
    QTest::newRow("preset name as style") << QVariantMap{{"style", "split-cross"}};
    QTest::newRow("switched off") << QVariantMap{{"visibility", "off"}};
    QTest::newRow("no crosshair") << QVariantMap{{"templateId", "builtin-none"}};
}

void tst_CrosshairPreview::nothingToShow()
{
    QFETCH(QVariantMap, values);
    TempLibrary library;
    QVERIFY(library.make()->previewImage(values).isEmpty());
}

// What QML does with the URL: an Image item must load it under the offscreen platform.
void tst_CrosshairPreview::qmlImageShowsThePreview()
{
    TempLibrary library;
    const auto profiles = library.make();
    // The import gives the id that the QML below splices into its source text, so the custom Image
    // reads that profile's map.
    const QString id = profiles->importPng(library.file("a.png", pngBytes(40)), "Forty");
    QVERIFY(!id.isEmpty());

    QQmlEngine engine;
    engine.rootContext()->setContextProperty("crosshairProfiles", profiles.get());
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Item {
            property var values: ({ style: "ring" })
            property alias drawn: drawn
            property alias custom: custom
            Image { id: drawn; source: crosshairProfiles.previewImage(parent.values, 2) }
            Image { id: custom; source: crosshairProfiles.previewImage(crosshairProfiles.profile(")" +
                          id.toUtf8() + R"("), 1) }
        })", QUrl());
    // create returns null when the QML fails, and errorString then says why.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *drawn = root->property("drawn").value<QObject *>();
    auto *custom = root->property("custom").value<QObject *>();
    QVERIFY(drawn && custom);
    // Image.Ready is 1.
    QTRY_COMPARE(drawn->property("status").toInt(), 1);
    QTRY_COMPARE(custom->property("status").toInt(), 1);
    // A drawn preview is 256 pixels square, but an imported image keeps its own 40-pixel side.
    QCOMPARE(drawn->property("sourceSize").toSize(), QSize(256, 256));
    QCOMPARE(custom->property("sourceSize").toSize(), QSize(40, 40));
}

// An editor protects the images of its drafts with a plain array of maps and itself as the owner;
// when it goes away, so does the protection.
void tst_CrosshairPreview::qmlDraftsProtectTheirImages()
{
    TempLibrary library;
    const auto profiles = library.make();
    const QString id = profiles->importPng(library.file("a.png", pngBytes(32)), "Drafted");
    QVERIFY(!id.isEmpty());

    QQmlEngine engine;
    engine.rootContext()->setContextProperty("crosshairProfiles", profiles.get());
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Item {
            property string profileId
            property var drafts: []
            onProfileIdChanged: {
                drafts = [crosshairProfiles.profile(profileId), { style: "ring" }]
                crosshairProfiles.protectDraftImages(this, drafts)
            }
        })", QUrl());
    std::unique_ptr<QObject> editor(component.create());
    QVERIFY2(editor, qPrintable(component.errorString()));
    // Setting profileId runs the handler, which builds the drafts and registers them with the
    // editor as their owner.
    editor->setProperty("profileId", id);

    // The profile is removed, but its image file stays while a draft still refers to it.
    QVERIFY(profiles->remove(id));
    QCOMPARE(library.storedImages().size(), 1);
    editor.reset();
    // Checked right after destruction without turning the event loop, so the protection must be
    // released as the owner goes away.
    QVERIFY(library.storedImages().isEmpty());
}

QTEST_MAIN(tst_CrosshairPreview)
#include "tst_crosshairpreview.moc"
