#include "embeddedfonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>

// The fonts compiled into the program at build time and their registration.
class tst_EmbeddedFonts : public QObject
{
    Q_OBJECT
private slots:
    void registersWhatIsEmbedded();
    void facesAreWhole_data();
    void facesAreWhole();
};

void tst_EmbeddedFonts::registersWhatIsEmbedded()
{
    const QStringList embedded = QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.ttf")}, QDir::Files);
    const QStringList families = orvanel::registerEmbeddedFonts();
    if (embedded.isEmpty()) {
        // A build without the fetched fonts embeds none and registers nothing.
        QVERIFY(families.isEmpty());
        return;
    }
    QCOMPARE(embedded, (QStringList{QStringLiteral("IBMPlexSans-Medium.ttf"), QStringLiteral("IBMPlexSans-Regular.ttf")}));
    QVERIFY(QFile::exists(QStringLiteral(":/fonts/LICENSE.txt")));
    // The Medium face may also carry its legacy family name ("IBM Plex Sans Medium").
    QVERIFY2(families.contains(QStringLiteral("IBM Plex Sans")), qPrintable(families.join(QLatin1Char(','))));
    for (const QString &family : families)
        QVERIFY(family.startsWith(QLatin1String("IBM Plex Sans")));
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("IBM Plex Sans")));
    // A second call registers the faces again but reports each family once.
    QCOMPARE(orvanel::registerEmbeddedFonts(), families);
}

void tst_EmbeddedFonts::facesAreWhole_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("style");
    QTest::newRow("regular") << QStringLiteral(":/fonts/IBMPlexSans-Regular.ttf") << QStringLiteral("Regular");
    QTest::newRow("medium") << QStringLiteral(":/fonts/IBMPlexSans-Medium.ttf") << QStringLiteral("Medium");
}

// The faces are unwrapped from the package's WOFF files at build time: every table the text
// needs (names, character map, metrics, outlines) must have come through intact.
void tst_EmbeddedFonts::facesAreWhole()
{
    QFETCH(QString, face);
    QFETCH(QString, style);
    QFile file(face);
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("This build embeds no fonts");
    const QRawFont font(file.readAll(), 14);
    QVERIFY(font.isValid());
    QCOMPARE(font.familyName(), QStringLiteral("IBM Plex Sans"));
    QCOMPARE(font.styleName(), style);
    const QString sample = QStringLiteral("orvanel multi-system emulator 0.1.4");
    const QList<quint32> glyphs = font.glyphIndexesForString(sample);
    QCOMPARE(glyphs.size(), sample.size());
    QVERIFY(!glyphs.contains(0u));
    for (const QPointF &advance : font.advancesForGlyphIndexes(glyphs))
        QVERIFY(advance.x() > 0);
    QVERIFY(!font.pathForGlyph(glyphs.constFirst()).isEmpty());
}

QTEST_MAIN(tst_EmbeddedFonts)
#include "tst_embeddedfonts.moc"
