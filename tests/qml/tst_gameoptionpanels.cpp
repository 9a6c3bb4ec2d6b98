/*
 * Drives three option panels one at a time. Each test builds a fresh fixture holding one panel
 * inside a logging host item, gives it an options map written as a JavaScript literal, and then
 * checks which controls are visible and what reached the host log after pointer clicks.
 * Data-driven slots pair a _data table with a runner that fetches its columns. Rows name controls
 * by objectName, and an action string either names a control to click or reads "combo row" to pick
 * a list entry. refusedChange passes a second map through setOptions to act as the core's next
 * snapshot, and cleanup fails any test whose fixture logged unexpected QML warnings.
 */
#include "kitfixture.h"

#include <QTest>

// The backend, mahjong and linked-cabinet panels alone: what an option map shows, and the
// requests (after an interaction notice) that pointer clicks send. The host's side of each
// signal is a log in the test item, so order and payload are compared as one list.
class tst_GameOptionPanels : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void backendShows_data();
    void backendShows();
    void backendRequests_data();
    void backendRequests();
    void backendDisabledByHost();
    void c09Shows_data();
    void c09Shows();
    void c09Requests();
    void linkedShows_data();
    void linkedShows();
    void linkedRequests_data();
    void linkedRequests();
    void refusedChange_data();
    void refusedChange();
    void chineseTexts();

private:
    // The panel of the given type inside a host item that logs its signals.
    QQuickItem *create(const QByteArray &type, const QByteArray &options, const QByteArray &extra = {});
    // Each signal reassigns host.log to a longer copy: onInteracted adds 'interacted' and
    // onChangeRequested adds JSON.stringify of its values. A request is therefore compared as an
    // exact string, and key order comes from the panel, e.g.
    // {"linkedCabinets":3,"cabinetIds":[1,2,3,4]}.
    QStringList log() const { return m_host->property("log").toStringList(); }
    // Returns false both when no item has that objectName and when the item exists but is hidden,
    // so a hidden-name check also passes for a control that was never created.
    bool shown(const QString &name) const;
    // Checks that the item exists and is visible before clicking, so a click cannot land on a
    // missing or hidden control.
    void click(QQuickItem *item);
    // Opens the named combo box by a click and clicks its row.
    void choose(const QString &combo, int row);
    // Hands the panel a new options map, as its host does with each snapshot.
    void setOptions(const QByteArray &options);

    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_host = nullptr;
    QQuickItem *m_panel = nullptr;
};

void tst_GameOptionPanels::cleanup()
{
    // Guarded because m_kit is null when no panel was created; the warnings are read before the
    // fixture is reset.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

// Each call replaces m_kit, which destroys any earlier fixture and its window, so one test can
// build several panels in turn. type, options and extra are spliced into the QML source unchanged,
// so options must be a valid JavaScript expression and extra a property line or empty.
QQuickItem *tst_GameOptionPanels::create(const QByteArray &type, const QByteArray &options, const QByteArray &extra)
{
    m_kit = std::make_unique<KitFixture>();
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\n"
                                  "Item {\n"
                                  "  id: host\n"
                                  "  width: 520; height: 560\n"
                                  "  property var log: []\n"
                                  "  " + type + " {\n"
                                  "    objectName: 'panel'\n"
                                  "    x: 10; y: 10; width: 500\n"
                                  "    options: " + options + "\n"
                                  "    " + extra + "\n"
                                  "    onInteracted: host.log = host.log.concat(['interacted'])\n"
                                  "    onChangeRequested: values => host.log = host.log.concat([JSON.stringify(values)])\n"
                                  "  }\n"
                                  "}\n",
                                  QSize(520, 560));
    // Returns null when the root is not an item or has no child named 'panel', and the callers'
    // QVERIFY(create(...)) turns that into a failure.
    m_host = qobject_cast<QQuickItem *>(root);
    m_panel = m_host ? itemByName(m_host, QStringLiteral("panel")) : nullptr;
    return m_panel;
}

bool tst_GameOptionPanels::shown(const QString &name) const
{
    QQuickItem *item = itemByName(m_host, name);
    return item && item->isVisible();
}

void tst_GameOptionPanels::click(QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(item->isVisible());
    clickItem(item);
}

void tst_GameOptionPanels::choose(const QString &combo, int row)
{
    QQuickItem *box = itemByName(m_host, combo);
    click(box);
    QObject *popup = box->property("popup").value<QObject *>();
    QTRY_VERIFY(popup->property("opened").toBool());
    // The popup's content lies outside the host's item tree, so the search starts from the
    // window's content item; rows are named "<combo>:option:<row>".
    QQuickItem *list = itemByName(m_kit->window()->contentItem(), combo + QStringLiteral(":popupList"));
    QVERIFY(list);
    QQuickItem *option = itemByName(list, combo + QStringLiteral(":option:%1").arg(row));
    QVERIFY(option);
    // Clicks at 20,16 inside the row, then waits until the popup has closed, so the log is
    // complete when the caller reads it.
    clickItem(option, QPointF(20, 16));
    QTRY_VERIFY(!popup->property("visible").toBool());
}

void tst_GameOptionPanels::setOptions(const QByteArray &options)
{
    // The map arrives as JavaScript source such as "({executionBackend: 'emulated'})" and is
    // evaluated by the fixture's engine; the parentheses make the braces an object literal rather
    // than a block.
    QJSValue value = m_kit->engine().evaluate(QString::fromUtf8(options));
    QVERIFY(!value.isError());
    // setProperty returns false when the panel declares no options property, so a wrong type fails
    // here instead of silently adding a dynamic property.
    QVERIFY(m_panel->setProperty("options", value.toVariant()));
}

// ---- BackendOptions ----------------------------------------------------------------------

void tst_GameOptionPanels::backendShows_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("coreScope");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("status"); // empty: no status line
    QTest::addColumn<bool>("warning");
    // With no executionBackend key the whole panel is hidden, and the runner returns before
    // reading the remaining columns of this row.
    QTest::newRow("no backend key hides the panel") << QByteArray("({})") << false << false << false << 1 << QString() << false;
    // A null backend with inherited exactly true ticks the inherit box and selects row 0, the
    // native entry, matching the effective backend.
    QTest::newRow("null shown, inherited native")
        << QByteArray("({executionBackend: null, executionBackendInherited: true, executionBackendEffective: 'native', nativeAvailable: true})")
        << false << true << true << 0 << QStringLiteral("Using the core's built-in Native AOT.") << false;
    QTest::newRow("override")
        << QByteArray("({executionBackend: 'native', nativeAvailable: true, nativeAotSource: 'override'})")
        << false << true << false << 0 << QStringLiteral("Using the installed Native override.") << false;
    // The reason is shown as given, in the warning colour; the runner also checks for plain-text
    // format, so the markup in it is not rendered.
    QTest::newRow("native unavailable warns with the reason")
        << QByteArray("({executionBackend: null, executionBackendEffective: 'native', nativeUnavailableReason: '<b>No AOT</b>'})")
        << false << true << false << 0 << QStringLiteral("<b>No AOT</b>") << true;
    // Here nativeAvailable is the string 'true', not a boolean; the explicit emulated choice
    // selects row 1 and warns with the generic text.
    QTest::newRow("emulated without a reason")
        << QByteArray("({executionBackend: 'emulated', executionBackendEffective: 'native', nativeAvailable: 'true'})")
        << false << true << false << 1 << QStringLiteral("No compatible Native AOT is available.") << true;
    // An executionBackendInherited of 1 leaves the box unticked, and so the list enabled, because
    // the runner ties enabled to !checked.
    QTest::newRow("inherited only when exactly true")
        << QByteArray("({executionBackend: null, executionBackendInherited: 1})") << false << true << false << 1
        << QStringLiteral("No compatible Native AOT is available.") << false;
    // In the core form the box and the list carry other names (automaticCoreBackend,
    // coreExecutionBackend), no status line appears, and backendNotice stays hidden even though a
    // source notice is given.
    QTest::newRow("core form has no status line")
        << QByteArray("({executionBackend: null, executionBackendInherited: true, nativeAotSourceNotice: 'Unsigned'})")
        << true << true << true << 1 << QString() << false;
}

void tst_GameOptionPanels::backendShows()
{
    QFETCH(QByteArray, options);
    QFETCH(bool, coreScope);
    QFETCH(bool, visible);
    QFETCH(bool, checked);
    QFETCH(int, current);
    QFETCH(QString, status);
    QFETCH(bool, warning);
    // coreScope is passed as an extra property line on every row, so the game form and the core
    // form both come from this one runner.
    QVERIFY(create("BackendOptions", options, "coreScope: " + QByteArray(coreScope ? "true" : "false")));
    QCOMPARE(m_panel->isVisible(), visible);
    if (!visible)
        return;
    const QString box = coreScope ? QStringLiteral("automaticCoreBackend") : QStringLiteral("inheritGameBackend");
    const QString combo = coreScope ? QStringLiteral("coreExecutionBackend") : QStringLiteral("gameExecutionBackend");
    QVERIFY(shown(box));
    QCOMPARE(itemByName(m_host, box)->property("checked").toBool(), checked);
    QCOMPARE(itemByName(m_host, combo)->property("currentIndex").toInt(), current);
    // The list is disabled exactly while the inherit box is ticked.
    QCOMPARE(itemByName(m_host, combo)->isEnabled(), !checked);
    QCOMPARE(shown(QStringLiteral("backendStatus")), !status.isEmpty());
    // backendNotice is expected to be hidden in every row of this table.
    QVERIFY(!shown(QStringLiteral("backendNotice")));
    if (!status.isEmpty()) {
        QQuickItem *line = itemByName(m_host, QStringLiteral("backendStatus"));
        QCOMPARE(line->property("text").toString(), status);
        QCOMPARE(line->property("textFormat").toInt(), int(Qt::PlainText));
        // The status colour is Theme.warning for warning rows and Theme.textMuted for all others.
        const QColor expected = themeColor(m_kit->singleton("Theme"), warning ? "warning" : "textMuted");
        QCOMPARE(colorOf(line, "color"), expected);
    }
}

void tst_GameOptionPanels::backendRequests_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("action"); // "box", or "row N" of the list
    QTest::addColumn<QStringList>("log");
    const QStringList pin{QStringLiteral("interacted")};
    // Unticking sends the effective backend as an explicit value; the next row shows that emulated
    // is sent when no effective backend is known.
    QTest::newRow("unticking pins the effective backend")
        << QByteArray("({executionBackend: null, executionBackendInherited: true, executionBackendEffective: 'native'})")
        << QStringLiteral("box") << QStringList{QStringLiteral("interacted"), QStringLiteral(R"({"executionBackend":"native"})")};
    QTest::newRow("unticking without an effective backend pins emulated")
        << QByteArray("({executionBackend: null, executionBackendInherited: true})")
        << QStringLiteral("box") << QStringList{QStringLiteral("interacted"), QStringLiteral(R"({"executionBackend":"emulated"})")};
    // Ticking the box hands the choice back by sending null rather than a backend name.
    QTest::newRow("ticking hands back with null")
        << QByteArray("({executionBackend: 'native', executionBackendEffective: 'native'})")
        << QStringLiteral("box") << QStringList{QStringLiteral("interacted"), QStringLiteral(R"({"executionBackend":null})")};
    QTest::newRow("choosing emulated")
        << QByteArray("({executionBackend: 'native'})")
        << QStringLiteral("row 1") << QStringList{QStringLiteral("interacted"), QStringLiteral(R"({"executionBackend":"emulated"})")};
    // Picking the entry that is already selected still yields a request, so the panel does not
    // drop unchanged values.
    QTest::newRow("choosing the shown entry still sends")
        << QByteArray("({executionBackend: 'native'})")
        << QStringLiteral("row 0") << QStringList{QStringLiteral("interacted"), QStringLiteral(R"({"executionBackend":"native"})")};
}

void tst_GameOptionPanels::backendRequests()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, action);
    QFETCH(QStringList, log);
    QVERIFY(create("BackendOptions", options));
    // Actions are "box" or "row N"; mid(4) skips "row ", so "row 1" picks row 1 of the list.
    if (action == QLatin1String("box"))
        click(itemByName(m_host, QStringLiteral("inheritGameBackend")));
    else
        choose(QStringLiteral("gameExecutionBackend"), action.mid(4).toInt());
    QCOMPARE(this->log(), log);
}

void tst_GameOptionPanels::backendDisabledByHost()
{
    // enabled: false is set from the host. click() still requires both controls to be visible, so
    // a disabled panel stays on screen.
    QVERIFY(create("BackendOptions", "({executionBackend: 'native'})", "enabled: false"));
    click(itemByName(m_host, QStringLiteral("inheritGameBackend")));
    click(itemByName(m_host, QStringLiteral("gameExecutionBackend")));
    // Neither click produces a notice or a request, and the list's popup never opens.
    QCOMPARE(log(), QStringList());
    QVERIFY(!itemByName(m_host, QStringLiteral("gameExecutionBackend"))->property("popup").value<QObject *>()->property("visible").toBool());
}

// ---- C09CentreOptions --------------------------------------------------------------------

void tst_GameOptionPanels::c09Shows_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("primary");
    QTest::newRow("empty map") << QByteArray("({})") << false << false;
    // c09NetworkSupported must be the boolean true: both the string 'true' and the number 1 leave
    // the panel hidden.
    QTest::newRow("text true") << QByteArray("({c09NetworkSupported: 'true'})") << false << false;
    QTest::newRow("number 1") << QByteArray("({c09NetworkSupported: 1})") << false << false;
    // Local play is marked primary while no server is set, whether the key is missing or an empty
    // string; a named server clears the mark.
    QTest::newRow("local play") << QByteArray("({c09NetworkSupported: true})") << true << true;
    QTest::newRow("empty server") << QByteArray("({c09NetworkSupported: true, c09Server: ''})") << true << true;
    QTest::newRow("with a server") << QByteArray("({c09NetworkSupported: true, c09Server: 'centre:9000'})") << true << false;
}

void tst_GameOptionPanels::c09Shows()
{
    QFETCH(QByteArray, options);
    QFETCH(bool, visible);
    QFETCH(bool, primary);
    QVERIFY(create("C09CentreOptions", options));
    QCOMPARE(m_panel->isVisible(), visible);
    if (visible)
        QCOMPARE(itemByName(m_host, QStringLiteral("localC09Play"))->property("primary").toBool(), primary);
}

void tst_GameOptionPanels::c09Requests()
{
    // Also when local play is already in force.
    QVERIFY(create("C09CentreOptions", "({c09NetworkSupported: true})"));
    click(itemByName(m_host, QStringLiteral("localC09Play")));
    QCOMPARE(log(), (QStringList{QStringLiteral("interacted"), QStringLiteral(R"({"c09Server":""})")}));
}

// ---- LinkedCabinetOptions ----------------------------------------------------------------

void tst_GameOptionPanels::linkedShows_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QStringList>("shownNames");
    QTest::addColumn<QStringList>("hiddenNames");
    // maximum is the expected maximumCabinets, and cabinetIdChoices must hold that many entries.
    // Controls are named linkedCabinets:N for the count buttons, linkedCabinetId:i for cabinet i's
    // id list, and cabinetDisplay:combined or cabinetDisplay:separate.
    QTest::newRow("empty map shows nothing")
        << QByteArray("({})") << 1 << QStringList()
        << QStringList{QStringLiteral("linkedCabinets:1"), QStringLiteral("linkedCabinetId:0"), QStringLiteral("cabinetDisplay:combined")};
    // Id lists appear only for the linked cabinets, indices 0 and 1 here, and the display choice
    // stays hidden without a boards key.
    QTest::newRow("two of four linked")
        << QByteArray("({maxLinkedCabinets: 4, linkedCabinets: 2})") << 4
        << QStringList{QStringLiteral("linkedCabinets:4"), QStringLiteral("linkedCabinetId:1")}
        << QStringList{QStringLiteral("linkedCabinetId:2"), QStringLiteral("cabinetDisplay:separate")};
    // A boards key alone shows both display choices; with the maximum at 1, no linkedCabinets:1
    // button is shown.
    QTest::newRow("boards alone")
        << QByteArray("({boards: 2})") << 1
        << QStringList{QStringLiteral("cabinetDisplay:combined"), QStringLiteral("cabinetDisplay:separate")}
        << QStringList{QStringLiteral("linkedCabinets:1")};
    // A maximum of 8 is capped at 4, and a count of 6 shows id lists 0 to 3 only. cabinetIds holds
    // just two ids, so the loop below checks the fallback for the other two.
    QTest::newRow("more than four offers four")
        << QByteArray("({maxLinkedCabinets: 8, linkedCabinets: 6, cabinetIds: [1, 2]})") << 4
        << QStringList{QStringLiteral("linkedCabinets:4"), QStringLiteral("linkedCabinetId:3")}
        << QStringList{QStringLiteral("linkedCabinets:5"), QStringLiteral("linkedCabinetId:4")};
    // A string maximum, a boolean count and an array of boards each read as 1, which hides the
    // same controls as the empty map.
    QTest::newRow("wrong types read as one")
        << QByteArray("({maxLinkedCabinets: '4', linkedCabinets: true, boards: [2]})") << 1 << QStringList()
        << QStringList{QStringLiteral("linkedCabinets:1"), QStringLiteral("linkedCabinetId:0"), QStringLiteral("cabinetDisplay:combined")};
}

void tst_GameOptionPanels::linkedShows()
{
    QFETCH(QByteArray, options);
    QFETCH(int, maximum);
    QFETCH(QStringList, shownNames);
    QFETCH(QStringList, hiddenNames);
    QVERIFY(create("LinkedCabinetOptions", options));
    QCOMPARE(m_panel->property("maximumCabinets").toInt(), maximum);
    QCOMPARE(m_panel->property("cabinetIdChoices").toStringList().size(), maximum);
    for (const QString &name : shownNames)
        QVERIFY2(shown(name), qPrintable(name));
    for (const QString &name : hiddenNames)
        QVERIFY2(!shown(name), qPrintable(name));
    // A missing id reads as its position plus one, never as "undefined".
    for (int i = 0; i < 4; ++i) {
        // In the "more than four" row the ids [1, 2] leave lists 2 and 3 without an entry, so
        // those lists must read "3" and "4".
        if (QQuickItem *combo = itemByName(m_host, QStringLiteral("linkedCabinetId:%1").arg(i)))
            QCOMPARE(combo->property("currentText").toString(), QString::number(i + 1));
    }
}

void tst_GameOptionPanels::linkedRequests_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("action"); // a button's name, or "combo row"
    QTest::addColumn<QStringList>("log");
    const QString interacted = QStringLiteral("interacted");
    // Choosing a count sends that count with the ids reset to [1,2,3,4], which discards the
    // earlier order [2,1,3,4].
    QTest::newRow("count resets the ids")
        << QByteArray("({maxLinkedCabinets: 4, linkedCabinets: 2, cabinetIds: [2, 1, 3, 4]})") << QStringLiteral("linkedCabinets:3")
        << QStringList{interacted, QStringLiteral(R"({"linkedCabinets":3,"cabinetIds":[1,2,3,4]})")};
    // Clicking the count already in force still sends it, again with the ids reset.
    QTest::newRow("the primary count again")
        << QByteArray("({maxLinkedCabinets: 4, linkedCabinets: 2})") << QStringLiteral("linkedCabinets:2")
        << QStringList{interacted, QStringLiteral(R"({"linkedCabinets":2,"cabinetIds":[1,2,3,4]})")};
    // With all four cabinets linked, giving cabinet 0 the id 4 (row 3) swaps it with the cabinet
    // that held 4, so [1,2,3,4] becomes [4,2,3,1].
    QTest::newRow("four linked, first takes 4")
        << QByteArray("({maxLinkedCabinets: 4, linkedCabinets: 4, cabinetIds: [1, 2, 3, 4]})") << QStringLiteral("linkedCabinetId:0 3")
        << QStringList{interacted, QStringLiteral(R"({"cabinetIds":[4,2,3,1]})")};
    // With two cabinets linked, id 3 sits in an unlinked slot, so only entry 0 changes and
    // [1,2,3,4] becomes [3,2,3,4].
    QTest::newRow("two linked, first takes 3")
        << QByteArray("({maxLinkedCabinets: 4, linkedCabinets: 2, cabinetIds: [1, 2, 3, 4]})") << QStringLiteral("linkedCabinetId:0 2")
        << QStringList{interacted, QStringLiteral(R"({"cabinetIds":[3,2,3,4]})")};
    // The display buttons send separateWindows as a boolean: true for separate and false for
    // combined.
    QTest::newRow("separate windows")
        << QByteArray("({boards: 2})") << QStringLiteral("cabinetDisplay:separate")
        << QStringList{interacted, QStringLiteral(R"({"separateWindows":true})")};
    QTest::newRow("combined window")
        << QByteArray("({boards: 2, separateWindows: true})") << QStringLiteral("cabinetDisplay:combined")
        << QStringList{interacted, QStringLiteral(R"({"separateWindows":false})")};
}

void tst_GameOptionPanels::linkedRequests()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, action);
    QFETCH(QStringList, log);
    QVERIFY(create("LinkedCabinetOptions", options));
    QStringList sent;
    // A space marks a "combo row" action. Section 0 is the combo name and section 1 is the row, so
    // "linkedCabinetId:0 3" picks row 3 of cabinet 0's list.
    if (action.contains(QLatin1Char(' '))) {
        choose(action.section(QLatin1Char(' '), 0, 0), action.section(QLatin1Char(' '), 1).toInt());
        // Opening the list already counts as touching the panel, once for each time the box
        // goes down; the request still comes after the last notice.
        sent = this->log();
        // Drops leading notices while the first two entries are both 'interacted' and at least
        // three remain, so ["interacted","interacted","{…}"] becomes ["interacted","{…}"].
        while (sent.size() > 2 && sent.first() == QLatin1String("interacted") && sent.at(1) == QLatin1String("interacted"))
            sent.removeFirst();
    } else {
        click(itemByName(m_host, action));
        sent = this->log();
    }
    QCOMPARE(sent, log);
}

// A control changed by the user asks and then shows the core's options again: after a refusal
// (the next snapshot keeps the old options) it shows them, and an accepted change still shows.
void tst_GameOptionPanels::refusedChange_data()
{
    // shown and shownAfter are the control's property read as an int, so a ticked box compares as
    // 1 and an unticked one as 0.
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("action"); // a check box's name, or "combo row"
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QByteArray>("accepted");
    QTest::addColumn<int>("shownAfter");
    // The box starts ticked (1). The click asks for native, but the box stays ticked until the
    // accepted map, which has an explicit backend, unticks it (0).
    QTest::newRow("backend box")
        << QByteArray("BackendOptions")
        << QByteArray("({executionBackend: null, executionBackendInherited: true, executionBackendEffective: 'native'})")
        << QStringLiteral("inheritGameBackend") << QByteArray("checked") << 1
        << QByteArray("({executionBackend: 'native', executionBackendEffective: 'native'})") << 0;
    // The list stays on index 0 (native) after row 1 is picked, until a map with 'emulated' moves
    // it to 1.
    QTest::newRow("backend list")
        << QByteArray("BackendOptions") << QByteArray("({executionBackend: 'native'})")
        << QStringLiteral("gameExecutionBackend 1") << QByteArray("currentIndex") << 0
        << QByteArray("({executionBackend: 'emulated'})") << 1;
    // Cabinet 0's list stays on index 0 (id 1) until the accepted ids begin with 3, which puts it
    // on index 2.
    QTest::newRow("cabinet id")
        << QByteArray("LinkedCabinetOptions") << QByteArray("({maxLinkedCabinets: 4, linkedCabinets: 2, cabinetIds: [1, 2, 3, 4]})")
        << QStringLiteral("linkedCabinetId:0 2") << QByteArray("currentIndex") << 0
        << QByteArray("({maxLinkedCabinets: 4, linkedCabinets: 2, cabinetIds: [3, 2, 3, 4]})") << 2;
}

void tst_GameOptionPanels::refusedChange()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, options);
    QFETCH(QString, action);
    QFETCH(QByteArray, property);
    QFETCH(int, shown);
    QFETCH(QByteArray, accepted);
    QFETCH(int, shownAfter);
    QVERIFY(create(type, options));
    // name is the control's objectName in either form of action, because section 0 of a string
    // without a space is the whole string.
    const QString name = action.section(QLatin1Char(' '), 0, 0);
    if (action.contains(QLatin1Char(' ')))
        choose(name, action.section(QLatin1Char(' '), 1).toInt());
    else
        click(itemByName(m_host, name));
    QVERIFY(log().size() >= 2); // it asked
    QQuickItem *control = itemByName(m_host, name);
    QCOMPARE(control->property(property).toInt(), shown); // nothing new from the core yet

    setOptions(options); // the refusal: the same options once more
    QCOMPARE(control->property(property).toInt(), shown);
    // Only a map that differs, as the core would send after accepting the change, moves the
    // control.
    setOptions(accepted);
    QCOMPARE(control->property(property).toInt(), shownAfter);
}

// The panels' texts come from the catalogue and follow a language change in place.
void tst_GameOptionPanels::chineseTexts()
{
    QVERIFY(create("BackendOptions", "({executionBackend: 'native', nativeAvailable: true})"));
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    // Waits for the first text to change over, then reads the list's display text and the status
    // line without waiting.
    QTRY_COMPARE(itemByName(m_host, QStringLiteral("inheritGameBackend"))->property("text").toString(), QStringLiteral("使用核心设置"));
    QCOMPARE(itemByName(m_host, QStringLiteral("gameExecutionBackend"))->property("displayText").toString(), QStringLiteral("原生"));
    QCOMPARE(itemByName(m_host, QStringLiteral("backendStatus"))->property("text").toString(),
             QStringLiteral("正在使用核心内置的原生 AOT。"));

    QVERIFY(create("LinkedCabinetOptions", "({maxLinkedCabinets: 2, boards: 2})"));
    // create() built a new fixture with its own translations, so the locale is switched to zh_CN
    // again.
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    QTRY_COMPARE(itemByName(m_host, QStringLiteral("cabinetDisplay:separate"))->property("text").toString(), QStringLiteral("独立窗口"));
}

QTEST_MAIN(tst_GameOptionPanels)
#include "tst_gameoptionpanels.moc"
