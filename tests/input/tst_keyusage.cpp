/*
 * Checks two key-mapping helpers through QtTest data tables: keyUsage, which turns a platform name
 * plus a native scan code or a Qt key into a usage code, and previewKeyName, which gives a short
 * display name for a Qt key. Each _data slot fills named columns, and QtTest runs the matching
 * slot once per row, fetching its values with QFETCH and comparing one call with the expected
 * value. An expected 0 or null string marks input that must not map.
 */
#include "keyusage.h"

#include <QtTest>

using orvanel::keys::keyUsage;
using orvanel::keys::previewKeyName;

class tst_KeyUsage : public QObject {
    Q_OBJECT

private slots:
    void usage_data();
    void usage();
    void previewName_data();
    void previewName();
};

// Windows rows use only the scan code: codes up to 0x58 go through a base table, 0xE0-prefixed
// codes through an extended one, and anything unmapped must come back as 0.
void tst_KeyUsage::usage_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<uint>("scanCode");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<uint>("expected");

    const QString windows = QStringLiteral("windows");
    QTest::newRow("windows: Escape") << windows << 0x01u << 0 << 0x29u;
    QTest::newRow("windows: A") << windows << 0x1Eu << 0 << 0x04u;
    QTest::newRow("windows: left Ctrl") << windows << 0x1Du << 0 << 0xE0u;
    QTest::newRow("windows: last base code, F12") << windows << 0x58u << 0 << 0x45u;
    // 0x54 lies inside the base range yet has no entry, so a gap in the table must yield 0 rather
    // than a neighbour's usage.
    QTest::newRow("windows: holes in the base table") << windows << 0x54u << 0 << 0u;
    QTest::newRow("windows: past the base table") << windows << 0x59u << 0 << 0u;
    QTest::newRow("windows: right Ctrl") << windows << 0xE01Du << 0 << 0xE4u;
    QTest::newRow("windows: keypad Enter") << windows << 0xE01Cu << 0 << 0x58u;
    QTest::newRow("windows: menu key") << windows << 0xE05Du << 0 << 0x65u;
    QTest::newRow("windows: unknown extended code") << windows << 0xE01Eu << 0 << 0u;
    // The low byte alone must not reach the extended table.
    QTest::newRow("windows: other prefix") << windows << 0xE11Du << 0 << 0u;
    // Scan code 0 with a valid Qt key still expects 0, so on Windows the Qt key is never a
    // fallback.
    QTest::newRow("windows: Qt key ignored") << windows << 0u << int(Qt::Key_A) << 0u;

    const QString xcb = QStringLiteral("xcb");
    // The xcb rows line up with the Windows ones shifted by 8: 38 minus 8 is 0x1E and both give
    // 0x04, and 96 minus 8 is 0x58 and both give F12. Codes below 9 fall outside.
    QTest::newRow("xcb: below the range") << xcb << 7u << 0 << 0u;
    QTest::newRow("xcb: Escape") << xcb << 9u << 0 << 0x29u;
    QTest::newRow("xcb: A") << xcb << 38u << 0 << 0x04u;
    QTest::newRow("xcb: F12, end of the straight range") << xcb << 96u << 0 << 0x45u;
    QTest::newRow("xcb: gap after the range") << xcb << 97u << 0 << 0u;
    QTest::newRow("xcb: right Ctrl") << xcb << 105u << 0 << 0xE4u;
    QTest::newRow("xcb: Pause") << xcb << 127u << 0 << 0x48u;
    QTest::newRow("xcb: menu key") << xcb << 135u << 0 << 0x65u;
    QTest::newRow("xcb: unlisted code") << xcb << 200u << 0 << 0u;
    // Names starting with "wayland" take the xcb numbering, so "wayland-egl" counts, while "Xcb"
    // shows the match is case-sensitive.
    QTest::newRow("wayland: same codes as X11") << QStringLiteral("wayland") << 38u << 0 << 0x04u;
    QTest::newRow("wayland-egl: prefix counts") << QStringLiteral("wayland-egl") << 127u << 0 << 0x48u;
    QTest::newRow("Xcb: case-sensitive") << QStringLiteral("Xcb") << 38u << 0 << 0u;

    const QString offscreen = QStringLiteral("offscreen");
    // offscreen and minimal map the Qt key instead: A to Z run 0x04 to 0x1D, 1 to 9 run 0x1E to
    // 0x26, and 0 follows 9 at 0x27.
    QTest::newRow("offscreen: A") << offscreen << 0u << int(Qt::Key_A) << 0x04u;
    QTest::newRow("offscreen: Z") << offscreen << 0u << int(Qt::Key_Z) << 0x1Du;
    QTest::newRow("offscreen: 1") << offscreen << 0u << int(Qt::Key_1) << 0x1Eu;
    QTest::newRow("offscreen: 9") << offscreen << 0u << int(Qt::Key_9) << 0x26u;
    QTest::newRow("offscreen: 0") << offscreen << 0u << int(Qt::Key_0) << 0x27u;
    QTest::newRow("offscreen: Space has no usage") << offscreen << 0u << int(Qt::Key_Space) << 0u;
    // A nonzero scan code here makes the result 0 even though the Qt key alone would map.
    QTest::newRow("offscreen: scan code given") << offscreen << 38u << int(Qt::Key_A) << 0u;
    QTest::newRow("minimal: A") << QStringLiteral("minimal") << 0u << int(Qt::Key_A) << 0x04u;
    // A platform not listed here maps nothing, whatever the inputs.
    QTest::newRow("other platform") << QStringLiteral("cocoa") << 38u << int(Qt::Key_A) << 0u;
}

void tst_KeyUsage::usage()
{
    QFETCH(QString, platform);
    QFETCH(uint, scanCode);
    QFETCH(int, qtKey);
    QFETCH(uint, expected);
    QCOMPARE(keyUsage(platform, scanCode, qtKey), expected);
}

void tst_KeyUsage::previewName_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<QString>("expected");

    // Return and the keypad Enter share one name; keys outside the named set expect a null
    // QString.
    QTest::newRow("Space") << int(Qt::Key_Space) << QStringLiteral("Space");
    QTest::newRow("Return") << int(Qt::Key_Return) << QStringLiteral("Enter");
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << QStringLiteral("Enter");
    QTest::newRow("Left") << int(Qt::Key_Left) << QStringLiteral("Left");
    QTest::newRow("Up") << int(Qt::Key_Up) << QStringLiteral("Up");
    QTest::newRow("Right") << int(Qt::Key_Right) << QStringLiteral("Right");
    QTest::newRow("Down") << int(Qt::Key_Down) << QStringLiteral("Down");
    QTest::newRow("0") << int(Qt::Key_0) << QStringLiteral("0");
    QTest::newRow("9") << int(Qt::Key_9) << QStringLiteral("9");
    QTest::newRow("A") << int(Qt::Key_A) << QStringLiteral("A");
    QTest::newRow("Z") << int(Qt::Key_Z) << QStringLiteral("Z");
    QTest::newRow("F1") << int(Qt::Key_F1) << QString();
    QTest::newRow("Tab") << int(Qt::Key_Tab) << QString();
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QString();
    // Qt::Key_Colon sits between Qt::Key_9 and Qt::Key_A, so this row catches one range test
    // spanning digits and letters.
    QTest::newRow("colon, between digits and letters") << int(Qt::Key_Colon) << QString();
}

void tst_KeyUsage::previewName()
{
    QFETCH(int, qtKey);
    QFETCH(QString, expected);
    QCOMPARE(previewKeyName(qtKey), expected);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_KeyUsage)
#include "tst_keyusage.moc"
