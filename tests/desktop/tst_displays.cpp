/*
 * Checks three parts of display handling: turning a display description into a stable identity,
 * deciding which platform names allow windowed placement, and labelling screens in the display
 * list. Each expected identity is rebuilt here, independently of the code under test, as "linux:"
 * followed by a SHA-256 hex digest of the key parts joined by U+001F. Data-driven checks pair a
 * _data method that fills named columns with a test method that fetches one row at a time. The
 * label check swaps in a translator for a single buildDisplayList call only.
 */
#include "displayidentity.h"
#include "displaylist.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTranslator>

using orvanel::DisplayDescription;

namespace {

// The separator keeps parts apart, so {"output","Virtual-1"} hashes the text "output", U+001F,
// "Virtual-1".
QString expectedIdentity(const QStringList &key)
{
    return QStringLiteral("linux:")
        + QString::fromLatin1(QCryptographicHash::hash(key.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Translates the display label the way a language with the number last would.
class NumberLastTranslator : public QTranslator
{
public:
    // Reports that it has content because it loads no translation file yet still answers one
    // source text.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // Only the display label in the "Orvanel" context is translated, with the placeholders
        // swapped so the number comes after the name.
        if (QByteArray(context) == "Orvanel" && QString::fromUtf8(source) == QStringLiteral("Display %1 · %2"))
            return QStringLiteral("%2 (%1)");
        // An empty result means no translation, so every other text stays as written.
        return QString();
    }
};

} // namespace

class tst_Displays : public QObject
{
    Q_OBJECT

private slots:
    void identityOfADescription_data()
    {
        QTest::addColumn<DisplayDescription>("description");
        QTest::addColumn<QString>("identity");
        // The key depends on what is known. With a serial number it is "edid" plus manufacturer,
        // model and serial, and the port is left out. Without a serial it is "edid-output" and
        // adds the output name. With only a port it is "output" and the name. With nothing known
        // the identity is empty.
        QTest::newRow("with serial number")
            << DisplayDescription{"DP-1", "Dell", "U2720Q", "ABC123"} << expectedIdentity({"edid", "Dell", "U2720Q", "ABC123"});
        QTest::newRow("model without serial number")
            << DisplayDescription{"DP-1", "Dell", "U2720Q", ""} << expectedIdentity({"edid-output", "Dell", "U2720Q", "DP-1"});
        QTest::newRow("manufacturer only") << DisplayDescription{"HDMI-A-1", "ACME", "", ""}
                                           << expectedIdentity({"edid-output", "ACME", "", "HDMI-A-1"});
        QTest::newRow("output name only") << DisplayDescription{"Virtual-1", "", "", ""} << expectedIdentity({"output", "Virtual-1"});
        QTest::newRow("nothing known") << DisplayDescription{} << QString();
    }

    void identityOfADescription()
    {
        QFETCH(DisplayDescription, description);
        QFETCH(QString, identity);
        QCOMPARE(orvanel::displayIdentityOf(description), identity);
        if (!identity.isEmpty()) {
            // The prefix "linux:" is 6 characters and a SHA-256 digest is 64 hex digits, so 6 + 64
            // = 70.
            QCOMPARE(identity.size(), 70);
            QVERIFY(!identity.startsWith(QLatin1String("win:")));
        }
    }

    void identityIsStableAndDistinct()
    {
        const DisplayDescription monitor{"DP-1", "Dell", "U2720Q", "ABC123"};
        // The same monitor plugged into another port keeps its identity.
        QCOMPARE(orvanel::displayIdentityOf({"HDMI-A-2", "Dell", "U2720Q", "ABC123"}), orvanel::displayIdentityOf(monitor));
        // Another monitor of the same model differs by its serial number.
        QVERIFY(orvanel::displayIdentityOf({"DP-1", "Dell", "U2720Q", "ABC124"}) != orvanel::displayIdentityOf(monitor));
        // Two monitors without serial numbers differ by their ports.
        QVERIFY(orvanel::displayIdentityOf({"DP-1", "Dell", "U2720Q", ""})
                != orvanel::displayIdentityOf({"DP-2", "Dell", "U2720Q", ""}));
        // Fields never run into each other.
        QVERIFY(orvanel::displayIdentityOf({"DP-1", "AB", "C", "1"}) != orvanel::displayIdentityOf({"DP-1", "A", "BC", "1"}));
    }

    void screensWithoutAnyNameHaveNoIdentity()
    {
        // A null screen gives an empty identity rather than being dereferenced.
        QCOMPARE(orvanel::screenDisplayIdentity(nullptr), QString());
        // The offscreen platform's default screen has neither a name nor EDID.
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // A screen's identity must equal describing the screen and then hashing that description.
        QCOMPARE(orvanel::screenDisplayIdentity(screen), orvanel::displayIdentityOf(orvanel::describeScreen(*screen)));
        QCOMPARE(orvanel::describeScreen(*screen).name, screen->name());
    }

    void windowedPlacement_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("supported");
        // Only names that begin with lower-case "wayland" are unsupported. The match is
        // case-sensitive and anchored at the start, so "Wayland" and "xwayland" still pass.
        QTest::newRow("xcb") << QStringLiteral("xcb") << true;
        QTest::newRow("windows") << QStringLiteral("windows") << true;
        QTest::newRow("offscreen") << QStringLiteral("offscreen") << true;
        QTest::newRow("wayland") << QStringLiteral("wayland") << false;
        QTest::newRow("wayland-egl") << QStringLiteral("wayland-egl") << false;
        QTest::newRow("any name beginning so") << QStringLiteral("waylandish") << false;
        QTest::newRow("case matters") << QStringLiteral("Wayland") << true;
        QTest::newRow("not at the start") << QStringLiteral("xwayland") << true;
    }

    void windowedPlacement()
    {
        QFETCH(QString, platform);
        QFETCH(bool, supported);
        QCOMPARE(orvanel::windowedPlacementSupportedOn(platform), supported);
    }

    void labelsAreTranslated()
    {
        NumberLastTranslator translator;
        // The translator lives on the stack, so it is removed right after the one call and cannot
        // outlive this test.
        QCoreApplication::installTranslator(&translator);
        // The second name contains "%1" on purpose, to show that arguments are substituted in a
        // single pass.
        const QVariantList list = orvanel::buildDisplayList({{"id-a", "DP-1", QRect(0, 0, 10, 10)},
                                                             {"id-b", "%1 screen", QRect(10, 0, 10, 10)}});
        QCoreApplication::removeTranslator(&translator);
        // Screens are numbered from 1 in list order, and "%2 (%1)" puts the name first: "DP-1
        // (1)".
        QCOMPARE(list.at(0).toMap().value("label").toString(), QStringLiteral("DP-1 (1)"));
        // A name that looks like a placeholder is shown as it is.
        QCOMPARE(list.at(1).toMap().value("label").toString(), QStringLiteral("%1 screen (2)"));
    }

    void noScreensMakeAnEmptyList()
    {
        // No screens means no entries and no labels.
        QVERIFY(orvanel::buildDisplayList({}).isEmpty());
    }
};

// Because QtGui is included, this creates a QGuiApplication, which primaryScreen and the
// translator need.
QTEST_MAIN(tst_Displays)
#include "tst_displays.moc"
