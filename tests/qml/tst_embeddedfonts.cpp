#include "embeddedfonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

// The fonts compiled into the program at build time and their registration.
class tst_EmbeddedFonts : public QObject
{
    Q_OBJECT
private slots:
    void registersWhatIsEmbedded();
};

void tst_EmbeddedFonts::registersWhatIsEmbedded()
{
    const QStringList embedded = QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.woff")}, QDir::Files);
    const QStringList families = orvanel::registerEmbeddedFonts();
    if (embedded.isEmpty()) {
        // A build without the fetched fonts embeds none and registers nothing.
        QVERIFY(families.isEmpty());
        return;
    }
    QCOMPARE(embedded, (QStringList{QStringLiteral("IBMPlexSans-Medium.woff"), QStringLiteral("IBMPlexSans-Regular.woff")}));
    QVERIFY(QFile::exists(QStringLiteral(":/fonts/LICENSE.txt")));
    // The Medium face may also carry its legacy family name ("IBM Plex Sans Medium").
    QVERIFY2(families.contains(QStringLiteral("IBM Plex Sans")), qPrintable(families.join(QLatin1Char(','))));
    for (const QString &family : families)
        QVERIFY(family.startsWith(QLatin1String("IBM Plex Sans")));
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("IBM Plex Sans")));
    // A second call registers the faces again but reports each family once.
    QCOMPARE(orvanel::registerEmbeddedFonts(), families);
}

QTEST_MAIN(tst_EmbeddedFonts)
#include "tst_embeddedfonts.moc"
