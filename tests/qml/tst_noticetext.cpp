// The notice renderer against seeded random and hostile bodies: an HTML parser (Python's
// html.parser, an independent reader) finds only the renderer's own tags, the two icons and web
// addresses in lower case, and no "<" of the source survives as markup.
#include "kitfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Renders ten fixed tricky notice bodies and 3000 seeded random ones through the QML notice
// renderer, then passes every body and its HTML to an external Python checker that must report no
// problems. The renderer string is a small QML object whose render() hands the body to
// NoticeText.richBody with two colours and a map of two link addresses. The test creates that
// object and calls render for each body through the meta-object system. It gathers [body, html]
// pairs into one JSON array, writes it to the checker's standard input, and requires both a clean
// verdict and no unexpected warnings from the fixture.
const QByteArray renderer = R"(
import QtQml
import "qrc:/qt/qml/Orvanel/ui/pages/notices/NoticeText.js" as NoticeText
QtObject {
    function render(value) {
        return NoticeText.richBody(value, "#287eaa", "#606c83",
                                   { discord: "https://discord.example/i", qq: "https://qq.example/g?a=1&b=2" })
    }
}
)";

// Pieces that random bodies are made of: markup of the subset, HTML, schemes and line breaks.
const char *const pieces[] = {
    "- ", "## ", "> ", "**", "*", "[", "]", "(", ")", "](", "http://", "https://", "HTTP://", "javascript:",
    "<script>", "</script>", "<img src=\"http://x.test/a.png\">", "<a href='x'>", "&", "&amp;", "\"", "'", " ",
    "\n", "\r\n", "\t", "word", "链接", "https://discord.example/i", "https://qq.example/g?a=1&b=2", "<", ">",
    "</a> <a ", "<b>", "onerror=", "style=", "\u00A0", "#"};

// Concatenates 1 to 39 pieces, since bounded's upper end is exclusive, each drawn uniformly from
// pieces. The generator is taken by reference, so successive calls continue one seeded stream
// rather than repeating the same body.
QString randomBody(QRandomGenerator &random)
{
    QString body;
    const int count = random.bounded(1, 40);
    for (int i = 0; i < count; ++i)
        body += QString::fromUtf8(pieces[random.bounded(int(std::size(pieces)))]);
    return body;
}

} // namespace

class tst_NoticeText : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void randomAndHostileBodies();
};

void tst_NoticeText::randomAndHostileBodies()
{
    KitFixture kit(KitFixture::WithoutContextObjects);
    QObject *render = kit.create(renderer);
    QVERIFY(render);
    // Fixed cases come first: a script link, a script tag, unclosed bold, quotes and tags inside
    // link targets, links nested in bold, and block markers before raw tags. Three 100 KiB bodies
    // of '<', '*' or a long URL test length as well as escaping.
    QStringList bodies{"[x](javascript:alert(1))", "<script>alert(1)</script>", "**unclosed bold",
                       "[a](https://a.test/\"onmouseover=\"x)", "[a](https://a.test/<script>)",
                       "[**b**](https://a.test) [c](http://b.test)", "- <li>\n## <h1>x</h1>\n> <p style=x>",
                       QString(100 * 1024, QChar('<')) + "b>", QString(100 * 1024, QChar('*')),
                       QString("[l](https://x.test/") + QString(100 * 1024, QChar('a')) + ")"};
    // A fixed seed gives the same 3000 random bodies on every run, so any failure can be
    // reproduced.
    QRandomGenerator random(20261214);
    for (int i = 0; i < 3000; ++i)
        bodies << randomBody(random);
    QJsonArray pairs;
    for (const QString &body : std::as_const(bodies)) {
        QVariant html;
        // invokeMethod returns false when render cannot be called with a QVariant argument; the
        // result is read back as a string.
        QVERIFY(QMetaObject::invokeMethod(render, "render", Q_RETURN_ARG(QVariant, html), Q_ARG(QVariant, body)));
        pairs.append(QJsonArray{body, html.toString()});
    }
    QProcess python;
    python.start("python3", {QStringLiteral(ORVANEL_TEST_DATA_DIR) + "/notices/checkrichbody.py"});
    QVERIFY(python.waitForStarted());
    // All pairs go out in one compact JSON write. Closing the write channel then signals end of
    // input to the checker.
    python.write(QJsonDocument(pairs).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    // Allows the checker up to 120 seconds for the whole batch.
    QVERIFY(python.waitForFinished(120000));
    const QString output = QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    // On a non-zero exit, only the last 4000 characters of stdout plus stderr go into the failure
    // message.
    QVERIFY2(python.exitCode() == 0, qPrintable(output.right(4000)));
    // The ten fixed bodies plus 3000 random ones give the 3010 that the checker's summary must
    // name.
    QVERIFY2(output.contains("checked 3010 bodies, 0 with problems"), qPrintable(output));
    const QString warnings = kit.unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QTEST_MAIN(tst_NoticeText)
#include "tst_noticetext.moc"
