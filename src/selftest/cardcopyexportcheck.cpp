/*
 * Drives the card copy/export check one timer tick at a time through a step counter: step 0 opens
 * the chosen game's tools page, steps 1 to 4 create a card in reader 0 and clone it twice through
 * page buttons, and step 5 compares raw exports. Each tick first counts against the tick limit,
 * then waits while the client is busy or not ready or the page is not found, so a step runs only
 * once the core has settled. Every failure goes through fail, which stops the timer, logs and
 * finishes with the failure code.
 */
#include "cardcopyexportcheck.h"

#include "selftestexit.h"

#include "gamecoreclient.h"
#include "platform/safeopen.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QUrl>

namespace orvanel::selftest {
namespace {

// Tools page game used when "--card-test-game" is empty.
const QString kDefaultGame = QStringLiteral("igspc.pm1plus-m302nc");

// String value of a map entry under a Latin-1 key; a missing key gives an empty string.
QString entry(const QVariantMap &map, const char *key)
{
    return map.value(QString::fromLatin1(key)).toString();
}

// The whole file, or nothing when it cannot be opened; a file above the limit reads as one byte
// too many, which no comparison with a card image passes.
std::optional<QByteArray> contents(const QString &path, qint64 limit)
{
    QFile file;
    if (!platform::openFileForReading(file, path))
        return std::nullopt;
    return file.read(limit + 1);
}

} // namespace

CardCopyExportCheck::CardCopyExportCheck(DriverContext context, GameCoreClient *client, SelfTestExit &exit,
                                         QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_client(client)
{
}

// The timer stops first so no later tick runs a step after the finish; the client's error is
// logged only while the guarded client pointer is still set.
void CardCopyExportCheck::fail(const char *reason)
{
    m_timer.stop();
    qCritical().noquote() << "Card copy/export" << m_step << reason << (m_client ? m_client->error() : QString());
    finish(kFailureCode);
}

// Either option selects fallback mode, in which raw BIN export must be absent and the check ends
// after the clones.
bool CardCopyExportCheck::fallback() const
{
    return present(u"--card-export-fallback") || present(u"--card-clone-only");
}

// Path of a file inside the export directory option; exportFirstClone rejects an empty directory
// before any of these paths is written.
QString CardCopyExportCheck::folderFile(const char *name) const
{
    return QDir(value(u"--card-export-directory")).filePath(QString::fromLatin1(name));
}

// Exports whatever card the client has open, taking its id from the document's "card" entry;
// `view` goes to the client unchanged, which is how compareExports offers the stale view.
bool CardCopyExportCheck::exportOpenCard(const QString &path, const QString &view) const
{
    const QVariantMap document = m_client->cardDocument();
    return m_client->exportCardBin(QUrl::fromLocalFile(path), entry(document, "card"), view);
}

void CardCopyExportCheck::step()
{
    // The counter rises even on ticks that only wait, so a core that stays busy or unready still
    // times out after 240 ticks, about 38 s at 160 ms.
    if (++m_ticks > kTickLimit) {
        fail("timeout");
        return;
    }
    if (!m_client || m_client->busy())
        return;
    // Step 0 needs only the window: it asks for the page "tools:" plus the game id and moves on,
    // so the page is looked for from the next tick.
    if (m_step == 0) {
        const QString game = value(u"--card-test-game");
        callOnWindow(window(), "showPage", QStringLiteral("tools:") + (game.isEmpty() ? kDefaultGame : game));
        m_step = 1;
        return;
    }
    // The page is looked up on every tick, so one that is not found yet is simply waited for.
    QObject *page = window() ? findDescendant(window(), QStringLiteral("gameToolsPage")) : nullptr;
    if (!m_client->ready() || !page)
        return;
    // The document is read once per tick before the switch; steps 3 and 4 judge the clones from
    // this copy.
    const QVariantMap document = m_client->cardDocument();
    switch (m_step) {
    case 1:
        // Switching to the cards section takes a tick of its own; the step goes on once the
        // property reads back as "cards".
        if (page->property("settingsSection").toString() != u"cards") {
            page->setProperty("settingsSection", QStringLiteral("cards"));
            return;
        }
        // These two tests make the capability match the mode: normal runs need raw export,
        // fallback runs must not be offered it.
        if (!fallback() && !m_client->cardRawExportSupported())
            return fail("export capability absent");
        if (fallback() && m_client->cardRawExportSupported())
            return fail("unsupported BIN export offered");
        // The readers come with the page's first snapshot; a click before then would go nowhere.
        if (const QQuickItem *create = item(QStringLiteral("realCardCreate0"));
            !create || !create->isEnabled() || !create->isVisible())
            return;
        if (!click(QStringLiteral("realCardCreate0")))
            return fail("create button");
        m_step = 2;
        // The click's tick starts the retry window that step 2 measures against.
        m_clickTick = m_ticks;
        return;
    case 2: {
        // The first reader's selected card becomes the source; while no reader lists one, the
        // source stays empty.
        const QVariantList readers = m_client->snapshot().value(QStringLiteral("readers")).toList();
        m_source = readers.isEmpty() ? QString() : entry(readers.first().toMap(), "selected");
        // A click while the section was still being laid out reaches no button: nothing was
        // asked of the core (it would be busy until the card came), so the button is pressed again.
        if (m_source.isEmpty() && m_ticks - m_clickTick > kCreateRetryTicks)
            m_step = 1;
        if (m_source.isEmpty())
            return;
        if (!click(QStringLiteral("realCardClone0")))
            return fail("clone button");
        m_step = 3;
        return;
    }
    case 3:
        // A non-empty "cardAction" means the page is still busy with the clone, so the step waits
        // until it clears.
        if (!page->property("cardAction").toString().isEmpty())
            return;
        m_firstClone = entry(document, "card");
        m_firstCloneLabel = entry(document, "label");
        // The clone must have its own id: an empty id or the source's id fails.
        if (m_firstClone.isEmpty() || m_firstClone == m_source)
            return fail("independent clone missing");
        if (!click(QStringLiteral("realCardClone0")))
            return fail("second clone");
        m_step = 4;
        return;
    case 4:
        if (!page->property("cardAction").toString().isEmpty())
            return;
        // The second clone needs a new id and the first clone's label with " 2" appended: a first
        // clone labelled "Card" requires "Card 2".
        if (entry(document, "card") == m_firstClone
            || entry(document, "label") != m_firstCloneLabel + QStringLiteral(" 2"))
            return fail("clone numbering");
        // In fallback mode the open card must not report BIN export either, and the check passes
        // here without writing any file.
        if (fallback()) {
            if (document.value(QStringLiteral("canExportBin")).toBool())
                return fail("unsupported card bytes available");
            pass(QStringLiteral("Clone numbering preserved; unsupported raw export remains unavailable PASS"), 1);
            return;
        }
        // After the second clone that clone is the open card, so it is the card written as
        // clone.bin.
        exportFirstClone(document);
        return;
    case 5:
        compareExports();
        return;
    default:
        return;
    }
}

// Runs within step 4's tick: it creates the folder if needed, exports the open card, opens the
// source and moves to step 5, so the comparison waits for a ready client with the source open.
void CardCopyExportCheck::exportFirstClone(const QVariantMap &document)
{
    const QString folder = value(u"--card-export-directory");
    if (folder.isEmpty())
        return fail("test export directory missing");
    if (!QDir().mkpath(folder) || !exportOpenCard(folderFile("clone.bin"), entry(document, "view")))
        return fail("export clone");
    // Opening the source makes the next export, in compareExports, write the source rather than
    // the clone.
    if (!m_client->openCard(m_source))
        return fail("open source");
    m_step = 5;
}

void CardCopyExportCheck::compareExports()
{
    // The view comes from the document of the card now open, the source.
    if (!exportOpenCard(folderFile("source.bin"), entry(m_client->cardDocument(), "view")))
        return fail("export source");
    const std::optional<QByteArray> source = contents(folderFile("source.bin"), kRawCardBytes);
    const std::optional<QByteArray> clone = contents(folderFile("clone.bin"), kRawCardBytes);
    // Both files must read, the source must be exactly 256 bytes and the two must match byte for
    // byte; a 257-byte read from an oversized file fails the size test.
    if (!source || !clone || source->size() != kRawCardBytes || *source != *clone)
        return fail("raw byte equality");
    // A "stale.bin" an earlier run left behind is no fault of this one: only a refused export
    // that created or changed the file is.
    const QString stale = folderFile("stale.bin");
    // The file's state is taken before the export; an absent file gives no value, and absent both
    // before and after compares equal.
    const std::optional<QByteArray> before = contents(stale, kRawCardBytes);
    const bool accepted = exportOpenCard(stale, QStringLiteral("0"));
    // An accepted export, or any change to the file including its creation, fails the step.
    if (accepted || contents(stale, kRawCardBytes) != before)
        return fail("stale export wrote a file");
    pass(QStringLiteral("Card UI clone, localized numbered names, independent ids, exact 256-byte BIN and stale-view "
                        "rejection PASS"),
         1);
}

} // namespace orvanel::selftest
