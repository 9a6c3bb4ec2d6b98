/*
 * Checks the QML release-notes component from C++ through three routes: its `parse` and
 * `inlineText` functions called directly, the delegates it builds once `notes` is set, and the
 * `linkActivated` signal of a rendered block. Every test function works on a fresh component made
 * in `init`. Parsed blocks are turned into short strings by `describe`, so each data row can state
 * its expected blocks as a plain string list. `cleanup` fails the test when the fixture caught
 * unexpected warnings. Link opening is watched by sending URL schemes to a slot on this object
 * rather than to the desktop.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include <QDesktopServices>
#include <QFont>
#include <QTest>

// Release notes come from outside: the Markdown subset is parsed into blocks, escaped before
// any markup is added, only web links become links, and each block renders with its own style.
class tst_ReleaseNotes : public QObject
{
    Q_OBJECT
public:
    // QTest's generated main calls `initMain` before it creates the application object, so
    // kit-wide setup runs before anything in Qt starts.
    static void initMain() { initKitTestMain(); }

public slots:
    // QDesktopServices finds this slot by name in `linksOpenOnlyWebAddresses`, so it must stay a
    // slot and keep this signature. Each URL the component hands to the desktop is recorded here
    // instead of being opened.
    void openedUrl(const QUrl &url) { m_opened << url.toString(); }

private slots:
    void init();
    void cleanup();
    void parse_data();
    void parse();
    void lineEndings_data();
    void lineEndings();
    void inlineText_data();
    void inlineText();
    void rendering_data();
    void rendering();
    void emptyTakesNoHeight();
    void linksOpenOnlyWebAddresses_data();
    void linksOpenOnlyWebAddresses();

private:
    // Returns one `describe` string per block that the component's `parse` function yields for
    // `notes`.
    QStringList blocksOf(const QString &notes);
    // Rebuilt for each test function in `init` and dropped in `cleanup`. `m_notes` lives inside it
    // and is invalid once it is reset.
    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_notes = nullptr;
    // Cleared by the link test before each activation. Its size tells whether a link reached
    // QDesktopServices.
    QStringList m_opened;
};

namespace {

// "kind", then ":" and the level or marker where there is one, then "|" and the body.
QString describe(const QVariantMap &block)
{
    // The kind alone picks which extra field appears in the head. Other kinds have none, so a
    // divider reads "divider|" with an empty body.
    const QString kind = block.value(QStringLiteral("kind")).toString();
    QString head = kind;
    if (kind == QLatin1String("heading"))
        head += QLatin1Char(':') + block.value(QStringLiteral("level")).toString();
    if (kind == QLatin1String("list"))
        head += QLatin1Char(':') + block.value(QStringLiteral("marker")).toString();
    // A level 2 heading with body "Title" gives "heading:2|Title". A list item with marker "3."
    // and body "x" gives "list:3.|x".
    return head + QLatin1Char('|') + block.value(QStringLiteral("body")).toString();
}

} // namespace

void tst_ReleaseNotes::init()
{
    // The component is 480 wide inside a 520 by 600 window. `rendering` subtracts the marker
    // column from this 480.
    m_kit = std::make_unique<KitFixture>();
    m_notes = qobject_cast<QQuickItem *>(
        m_kit->create("import QtQuick\nimport Orvanel\nReleaseNotes { width: 480 }", QSize(520, 600)));
    QVERIFY(m_notes);
}

void tst_ReleaseNotes::cleanup()
{
    // Warnings are read before the reset because the fixture holds them. The fixture is reset
    // before the check, so a failing QVERIFY, which returns at once, still leaves it torn down.
    const QString warnings = m_kit->unexpectedWarnings();
    m_kit.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QStringList tst_ReleaseNotes::blocksOf(const QString &notes)
{
    QStringList result;
    // `call` runs the QML function `parse`, which returns a list of maps. Each map is reduced to
    // its describe string so that whole results compare with QCOMPARE.
    for (const QVariant &block : call(m_notes, "parse", {notes}).toList())
        result << describe(block.toMap());
    return result;
}

void tst_ReleaseNotes::parse_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QStringList>("blocks");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("blank lines only") << "\n   \n\t\n" << QStringList();
    QTest::newRow("lines join into one paragraph") << "First line\n  second line  " << QStringList{"text|First line second line"};
    QTest::newRow("blank line ends a paragraph") << "one\n\ntwo" << QStringList{"text|one", "text|two"};
    QTest::newRow("level 1 heading") << "# Title" << QStringList{"heading:1|Title"};
    QTest::newRow("level 3 heading") << "###   Deep" << QStringList{"heading:3|Deep"};
    // Only one to three hashes make a heading. Four are left as paragraph text, hashes included.
    QTest::newRow("four hashes are text") << "#### Four" << QStringList{"text|#### Four"};
    // A heading needs a blank after the hashes. Otherwise the line is ordinary text.
    QTest::newRow("hash without blank is text") << "#Word" << QStringList{"text|#Word"};
    // The heading test is made before the numbered-item test, so a body that starts with "1."
    // stays inside the heading.
    QTest::newRow("heading that looks numbered") << "## 1. Not an item" << QStringList{"heading:2|1. Not an item"};
    // All three bullet characters give the same "•" marker. The character that was used is not
    // kept.
    QTest::newRow("bullets") << "- dash\n* star\n+ plus" << QStringList{"list:•|dash", "list:•|star", "list:•|plus"};
    // A ")" after the number comes out as "." in the marker.
    QTest::newRow("numbered with parenthesis") << "3) third" << QStringList{"list:3.|third"};
    QTest::newRow("leading zeros stay") << "007. seven" << QStringList{"list:007.|seven"};
    // A line of three or more of one character among -, * and _ is a divider with an empty body.
    QTest::newRow("dividers") << "---\n*****\n___" << QStringList{"divider|", "divider|", "divider|"};
    // With blanks between the dashes, the first dash with its blank is read as a bullet, and the
    // rest becomes the body.
    QTest::newRow("spaced dashes are an item") << "- - -" << QStringList{"list:•|- -"};
    QTest::newRow("two dashes are text") << "--" << QStringList{"text|--"};
    QTest::newRow("mixed divider characters are text") << "-*-" << QStringList{"text|-*-"};
    QTest::newRow("paragraph ends at a heading") << "before\n# After" << QStringList{"text|before", "heading:1|After"};
    QTest::newRow("paragraph ends at an item") << "before\n- item" << QStringList{"text|before", "list:•|item"};
    // The text after the opening fence is dropped. Every line up to the closing fence is kept
    // verbatim, with indentation, blank lines and markup unparsed and unescaped.
    QTest::newRow("fenced code keeps everything")
        << "```js\n  <b>x</b> **y** [a](https://b)\n\n# not a heading\n```"
        << QStringList{"code|  <b>x</b> **y** [a](https://b)\n\n# not a heading"};
    // A closed fence gives a code block even when it holds no lines. An unclosed fence with
    // nothing after it gives no block, as the row below shows.
    QTest::newRow("closed empty fence") << "```\n```" << QStringList{"code|"};
    // Without a closing fence, the code block takes every line up to the end of the notes.
    QTest::newRow("unclosed fence runs to the end") << "text\n```\nline one\n  line two"
                                                    << QStringList{"text|text", "code|line one\n  line two"};
    QTest::newRow("unclosed fence with nothing after") << "```" << QStringList();
    QTest::newRow("fence ends a paragraph") << "intro\n```\ncode\n```\noutro"
                                            << QStringList{"text|intro", "code|code", "text|outro"};
    // Headings, bullets, numbered items and a paragraph together. Item and paragraph bodies also
    // pass through inline formatting, so bold and links appear as markup in the expected bodies.
    QTest::newRow("update presentation sample")
        << "## What's new\n- **Faster** start-up\n- **Safer** updates\n### Before you update\n1. Close your games\n"
           "2. Restart Orvanel\nRead the [full notes](https://example.org/notes)."
        << QStringList{"heading:2|What's new", "list:•|<b>Faster</b> start-up", "list:•|<b>Safer</b> updates",
                       "heading:3|Before you update", "list:1.|Close your games", "list:2.|Restart Orvanel",
                       "text|Read the <a href=\"https://example.org/notes\">full notes</a>."};
}

void tst_ReleaseNotes::parse()
{
    QFETCH(QString, notes);
    QFETCH(QStringList, blocks);
    QCOMPARE(blocksOf(notes), blocks);
}

void tst_ReleaseNotes::lineEndings_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow("CR LF") << "\r\n";
    QTest::newRow("lone CR") << "\r";
}

void tst_ReleaseNotes::lineEndings()
{
    QFETCH(QString, separator);
    const QStringList lines = {"# Notes", "first", "second", "", "- item", "```", "  code", "```"};
    // The block lists must match those from plain newlines. The count check below also catches the
    // case where both joins parse the same wrong way.
    QCOMPARE(blocksOf(lines.join(separator)), blocksOf(lines.join(QLatin1Char('\n'))));
    // Four blocks: the heading, "first second" joined into one paragraph that the blank line
    // closes, the list item, and the fenced code.
    QCOMPARE(blocksOf(lines.join(separator)).size(), 4);
}

void tst_ReleaseNotes::inlineText_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // Escaping happens before any markup is added, so source angle brackets can never become tags.
    QTest::newRow("tags are escaped") << "<img src=x onerror=alert(1)>" << "&lt;img src=x onerror=alert(1)&gt;";
    QTest::newRow("script") << "<script>x</script>" << "&lt;script&gt;x&lt;/script&gt;";
    // Entities already in the source are escaped again, so "&lt;" shows up literally. Single
    // quotes stay as they are.
    QTest::newRow("entities stay literal") << "&lt; & \"q\" 'single'" << "&amp;lt; &amp; &quot;q&quot; 'single'";
    QTest::newRow("bold") << "a **strong** word" << "a <b>strong</b> word";
    // A bold span whose content holds an asterisk is left as literal asterisks.
    QTest::newRow("bold holding an asterisk") << "**a*b**" << "**a*b**";
    // Inside backticks, asterisks and opening brackets become numeric entities, so the later bold
    // and link passes find nothing to match. Closing brackets and parentheses remain.
    QTest::newRow("code hides bold and links") << "`**x** [y](https://z.org)`"
                                               << "<code>&#42;&#42;x&#42;&#42; &#91;y](https://z.org)</code>";
    // An ampersand in the address is escaped inside the href as well.
    QTest::newRow("web link") << "[site](https://example.org/a?b=1&c=2)"
                              << "<a href=\"https://example.org/a?b=1&amp;c=2\">site</a>";
    QTest::newRow("plain http link") << "[old](http://example.org)" << "<a href=\"http://example.org\">old</a>";
    // A "!" in front of the brackets keeps the whole reference as text.
    QTest::newRow("image reference stays text") << "![pic](https://example.org/p.png)" << "![pic](https://example.org/p.png)";
    QTest::newRow("other scheme stays text") << "[run](javascript:alert(1))" << "[run](javascript:alert(1))";
    QTest::newRow("file scheme stays text") << "[disk](file:///etc/passwd)" << "[disk](file:///etc/passwd)";
    // The scheme check in inlineText matches lowercase only. `linksOpenOnlyWebAddresses` shows
    // that activation accepts capitals.
    QTest::newRow("capital scheme stays text") << "[x](HTTPS://example.org)" << "[x](HTTPS://example.org)";
    // A scheme with nothing after it does not count as an address.
    QTest::newRow("scheme alone stays text") << "[x](https://)" << "[x](https://)";
    // Double quotes in the address become &quot;, so the href value ends only at the quote the
    // code adds.
    QTest::newRow("address cannot break the attribute") << "[x](https://e.org/\"onmouseover=\"y)"
                                                        << "<a href=\"https://e.org/&quot;onmouseover=&quot;y\">x</a>";
    // The link label goes through bold formatting too.
    QTest::newRow("bold label") << "[**new**](https://e.org)" << "<a href=\"https://e.org\"><b>new</b></a>";
}

void tst_ReleaseNotes::inlineText()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    const QString result = call(m_notes, "inlineText", {source}).toString();
    QCOMPARE(result, expected);
    // Checked separately from the expected string, so an edited data row cannot quietly allow a
    // live img or script tag.
    QVERIFY(!result.contains(QLatin1String("<img")) && !result.contains(QLatin1String("<script")));
}

void tst_ReleaseNotes::rendering_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("family");  // empty: the window's family
    QTest::addColumn<QString>("marker");  // empty: hidden
    // For list items, the marker column takes 28 px of the 480 px row.
    QTest::addColumn<qreal>("widthLess"); // the body's width below the row's
    QTest::newRow("text") << "Plain words" << 13 << int(QFont::Normal) << int(Qt::RichText) << "" << "" << 0.0;
    QTest::newRow("heading 1") << "# Big" << 20 << int(QFont::DemiBold) << int(Qt::RichText) << "" << "" << 0.0;
    QTest::newRow("heading 2") << "## Smaller" << 16 << int(QFont::DemiBold) << int(Qt::RichText) << "" << "" << 0.0;
    QTest::newRow("bullet") << "- item" << 13 << int(QFont::Normal) << int(Qt::RichText) << "" << "•" << 28.0;
    QTest::newRow("numbered") << "12) item" << 13 << int(QFont::Normal) << int(Qt::RichText) << "" << "12." << 28.0;
    // Code is set as plain text, so the "<b>" in the body is shown as characters and not as bold.
    QTest::newRow("code") << "```\n<b>kept</b>\n```" << 13 << int(QFont::Normal) << int(Qt::PlainText) << "monospace"
                          << "" << 0.0;
}

void tst_ReleaseNotes::rendering()
{
    QFETCH(QString, notes);
    QFETCH(int, pixelSize);
    QFETCH(int, weight);
    QFETCH(int, format);
    QFETCH(QString, family);
    QFETCH(QString, marker);
    QFETCH(qreal, widthLess);
    m_notes->setProperty("notes", notes);
    // Each row yields exactly one block, so the first delegate with this name is the one under
    // test.
    QQuickItem *body = itemByName(m_notes, QStringLiteral("releaseNoteBlock"));
    QVERIFY(body);
    // The font is read back through the property system and converted from its QVariant.
    const QFont font = body->property("font").value<QFont>();
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.weight(), weight);
    QCOMPARE(body->property("textFormat").toInt(), format);
    // An empty family column stands for the default family the window uses.
    QCOMPARE(font.family(), family.isEmpty() ? QStringLiteral("Noto Sans") : family);
    QCOMPARE(body->width(), 480.0 - widthLess);
    QCOMPARE(body->property("wrapMode").toInt(), 4); // Text.Wrap: at words, inside a word only when it must
    QCOMPARE(colorOf(body, "color"), themeColor(m_kit->singleton("Theme"), "text"));
    QCOMPARE(colorOf(body, "linkColor"), themeColor(m_kit->singleton("Theme"), "accent"));
    // Relies on the marker being the first child of the row that holds the body. For text, heading
    // and code rows it must exist but be hidden.
    QQuickItem *markerText = body->parentItem()->childItems().at(0);
    QCOMPARE(markerText->isVisible(), !marker.isEmpty());
    if (!marker.isEmpty())
        QCOMPARE(markerText->property("text").toString(), marker);
    // A bigger text size reaches ordinary text and code, not headings.
    m_notes->setProperty("textSize", 12);
    // After textSize 12, rows at 13 px drop to 12 px. Headings keep 20 and 16 px.
    QCOMPARE(body->property("font").value<QFont>().pixelSize(), pixelSize == 13 ? 12 : pixelSize);
}

void tst_ReleaseNotes::emptyTakesNoHeight()
{
    // A heading, a divider and a paragraph. The blank lines only separate them.
    m_notes->setProperty("notes", QStringLiteral("# Heading\n\n---\n\ntext"));
    // Layout of the delegates is asynchronous, so the height is polled instead of read at once.
    QTRY_VERIFY(m_notes->height() > 0);
    QCOMPARE(call(m_notes, "parse", {m_notes->property("notes")}).toList().size(), 3);
    m_notes->setProperty("notes", QStringLiteral("\n \n"));
    // Whitespace-only notes parse to no blocks, and the whole component collapses to zero height.
    QTRY_COMPARE(m_notes->height(), 0.0);
    QVERIFY(!itemByName(m_notes, QStringLiteral("releaseNoteBlock")));
}

void tst_ReleaseNotes::linksOpenOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.org/notes" << true;
    QTest::newRow("http in capitals") << "HTTP://example.org/old" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("relative") << "notes.html" << false;
}

void tst_ReleaseNotes::linksOpenOnlyWebAddresses()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    // Handlers are set for the web schemes and for the refused ones alike. Any scheme the
    // component lets through is then counted instead of opened for real.
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openedUrl");
    m_opened.clear();
    // The notes hold a link only so that a block delegate exists. The activated address comes from
    // the data row.
    m_notes->setProperty("notes", QStringLiteral("A [link](https://example.org/notes)."));
    QQuickItem *body = itemByName(m_notes, QStringLiteral("releaseNoteBlock"));
    // Emitting `linkActivated` directly tests the component's scheme check for any address,
    // including ones `inlineText` would never turn into a link.
    QMetaObject::invokeMethod(body, "linkActivated", Q_ARG(QString, link));
    // The handlers are removed before the comparison, so a failing check does not leave them
    // registered for later test functions.
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QCOMPARE(m_opened.size(), opened ? 1 : 0);
}

QTEST_MAIN(tst_ReleaseNotes)
#include "tst_releasenotes.moc"
