/*
 * Lists screenshot files for QML, taken from the configured folder and from every game's gallery
 * folder, and gives each file to the game whose gallery prefix matches it best. reload scans only
 * while active: it rebuilds m_captures and points the watcher at the folders. Folder changes reach
 * reload only through FolderReloadTimer. The search, system, period and sort settings only
 * recompute m_visibleRows, a list of indexes into m_captures, and every row accessor goes through
 * that list. removeScreenshot deletes only a file in the shown rows and then rescans.
 */
#include "screenshotlibrarymodel.h"

#include "screenshotrules.h"
#include "variantfields.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <set>

namespace orvanel {
namespace {

// The macro only marks the text for extraction; the untranslated string is stored and translated
// on each read, so a language change needs no rescan.
const QString kOtherScreenshots = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Other screenshots"));

// A text with no translation, such as most game titles, comes back unchanged.
QString translated(const QString &text)
{
    return QCoreApplication::translate("Orvanel", text.toUtf8().constData());
}

// The system a file of no game names by its prefix.
QString systemOfName(const QString &fileName)
{
    // These prefixes only set a default system; a matching gallery overwrites it.
    if (fileName.startsWith(u"viper-raw-"))
        return QStringLiteral("konami-viper");
    if (fileName.startsWith(u"igs-raw-"))
        return QStringLiteral("igspc");
    return QString();
}

} // namespace

// m_clock supplies "now" for the period filter, and the constructor sets it to the current local
// time.
ScreenshotLibraryModel::ScreenshotLibraryModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_reloadTimer(kReloadDelayMs, kReloadLatestMs)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    // A changed folder starts the timer instead of rescanning at once; only the timer's timeout
    // calls reload.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_reloadTimer, &FolderReloadTimer::notify);
    connect(&m_reloadTimer, &FolderReloadTimer::timeout, this, &ScreenshotLibraryModel::reload);
}

int ScreenshotLibraryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ScreenshotLibraryModel::data(const QModelIndex &index, int role) const
{
    // The row must be inside the filtered rows, not inside all captures.
    if (!index.isValid() || index.model() != this || index.row() >= m_visibleRows.size())
        return {};
    return roleValue(m_captures[m_visibleRows[index.row()]], role);
}

QVariant ScreenshotLibraryModel::roleValue(const Capture &capture, int role) const
{
    switch (role) {
    case FileUrlRole:
        return QUrl::fromLocalFile(capture.path);
    case FileNameRole:
        return capture.fileName;
    case GameTitleRole:
        // The title is translated at read time, so "Other screenshots" follows the current
        // language.
        return translated(capture.gameTitle);
    case SystemIdRole:
        return capture.systemId;
    case CapturedAtRole:
        // Shown in local time to the minute; the filter compares local calendar dates.
        return capture.capturedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    default:
        return {};
    }
}

QHash<int, QByteArray> ScreenshotLibraryModel::roleNames() const
{
    return {{FileUrlRole, "fileUrl"},
            {FileNameRole, "fileName"},
            {GameTitleRole, "gameTitle"},
            {SystemIdRole, "systemId"},
            {CapturedAtRole, "capturedAt"}};
}

// Built from roleNames, so screenshotAt gives the same names and values as the delegates see.
QVariantMap ScreenshotLibraryModel::rowMap(const Capture &capture) const
{
    QVariantMap map;
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(QString::fromLatin1(it.value()), roleValue(capture, it.key()));
    return map;
}

void ScreenshotLibraryModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Turning on rescans at once. Turning off stops a pending rescan, and reload itself does
    // nothing while inactive.
    if (m_active)
        reload();
    else
        m_reloadTimer.stop();
    emit activeChanged();
}

void ScreenshotLibraryModel::setDirectory(const QString &directory)
{
    if (directory == m_directory)
        return;
    m_directory = directory;
    // While inactive this only stores the folder; the scan happens on activation.
    reload();
    emit sourcesChanged();
}

QUrl ScreenshotLibraryModel::directoryUrl() const
{
    // An empty local folder gives an empty URL rather than a file URL with no path.
    const QString folder = screenshots::localDirectory(m_directory);
    return folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder);
}

bool ScreenshotLibraryModel::directoryExists() const
{
    const QString folder = screenshots::localDirectory(m_directory);
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

void ScreenshotLibraryModel::setGames(const QVariantList &games)
{
    // The lists are compared deeply, so handing over an equal list again does not rescan.
    if (games == m_games)
        return;
    m_games = games;
    reload();
    emit sourcesChanged();
}

void ScreenshotLibraryModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    refilter();
    emit filtersChanged();
}

void ScreenshotLibraryModel::setSystemFilter(const QString &systemId)
{
    if (systemId == m_systemFilter)
        return;
    m_systemFilter = systemId;
    refilter();
    emit filtersChanged();
}

void ScreenshotLibraryModel::setPeriodFilter(const QString &period)
{
    static const QStringList accepted{QStringLiteral("any"), QStringLiteral("today"), QStringLiteral("week"),
                                      QStringLiteral("month")};
    // A period outside the accepted four is ignored, and the current filter stays.
    if (period == m_periodFilter || !accepted.contains(period))
        return;
    m_periodFilter = period;
    refilter();
    emit filtersChanged();
}

void ScreenshotLibraryModel::setSortOrder(const QString &order)
{
    // Only "newest" and "oldest" are accepted; anything else keeps the current order.
    if (order == m_sortOrder || (order != u"newest" && order != u"oldest"))
        return;
    m_sortOrder = order;
    refilter();
    emit filtersChanged();
}

void ScreenshotLibraryModel::reload()
{
    // The pending timer is stopped first, so a change already queued does not cause a second scan
    // right after this one.
    m_reloadTimer.stop();
    if (!m_active)
        return;

    // Each folder once, however it was named (a path, a "file:" URL, a trailing "/"). A sorted
    // set, so that a file reachable through two folders is always recorded under the same one.
    std::set<QString> folders;
    const auto addFolder = [&folders](const QString &text) {
        const QString folder = screenshots::localDirectory(text);
        if (!folder.isEmpty())
            folders.insert(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    };
    addFolder(m_directory);
    for (const QVariant &source : std::as_const(m_games)) {
        const QVariantMap gallery = fields::map(fields::map(source).value(QStringLiteral("gallery")));
        addFolder(fields::text(gallery.value(QStringLiteral("directory"))));
    }

    QStringList watch;
    QList<Capture> captures;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        watch += screenshots::foldersToWatch(folder);
        for (const QFileInfo &file : screenshots::imageFiles(folder, false)) {
            // The canonical path catches one file reached through two folders or a link. A file
            // that vanished since the listing has an empty canonical path and is skipped.
            const QString canonical = file.canonicalFilePath();
            if (canonical.isEmpty() || seen.contains(canonical))
                continue;
            seen.insert(canonical);
            // Until a gallery claims it, a file is titled "Other screenshots" and gets its system
            // only from its name prefix.
            Capture capture{file.absoluteFilePath(), file.fileName(), kOtherScreenshots, file.fileName(),
                            systemOfName(file.fileName()), file.lastModified()};
            // The longest matching prefix wins; of two equally long ones the earlier source.
            qsizetype best = 0;
            for (const QVariant &value : std::as_const(m_games)) {
                const QVariantMap source = fields::map(value);
                const QString prefix =
                    fields::text(fields::map(source.value(QStringLiteral("gallery"))).value(QStringLiteral("prefix")));
                // Since best starts at 0, a gallery with an empty prefix never claims a file. For
                // example, "sf2ce-001.png" goes to a gallery with prefix "sf2ce" rather than one
                // with "sf2", whichever comes first.
                if (prefix.size() <= best || !screenshots::matchesGallery(capture.fileName, source))
                    continue;
                best = prefix.size();
                // A present "browserTitle" is used even when it is empty.
                capture.gameTitle = source.contains(QStringLiteral("browserTitle"))
                                        ? fields::text(source.value(QStringLiteral("browserTitle")))
                                        : fields::text(source.value(QStringLiteral("title")));
                capture.systemId = fields::text(source.value(QStringLiteral("systemId")));
                // The search text holds the file name, the raw title, the game id and the shown
                // title; filtering adds the translated title.
                capture.searchKey = capture.fileName + u' ' + fields::text(source.value(QStringLiteral("title"))) + u' '
                                    + fields::text(source.value(QStringLiteral("id"))) + u' ' + capture.gameTitle;
            }
            captures.append(capture);
        }
    }
    watch.removeDuplicates();
    screenshots::watchExactly(m_watcher, watch);

    // The same captures keep the grid's scroll position and decoded thumbnails.
    if (captures == m_captures) {
        // The count is still announced when nothing changed, and the filtered rows are kept as
        // they are.
        emit countChanged();
        return;
    }
    beginResetModel();
    m_captures = captures;
    // The rows are recomputed inside the reset, so views never see indexes into the old captures.
    m_visibleRows = filteredRows();
    endResetModel();
    emit countChanged();
}

void ScreenshotLibraryModel::retranslate()
{
    // The filter matches the translated titles, and the reset makes views fetch the titles again
    // in the new language.
    refilter();
}

void ScreenshotLibraryModel::refilter()
{
    beginResetModel();
    m_visibleRows = filteredRows();
    endResetModel();
    emit countChanged();
}

QList<int> ScreenshotLibraryModel::filteredRows() const
{
    // Rolling windows of calendar days that end today.
    const QDate today = m_clock().toLocalTime().date();
    // Stays invalid for "any", which turns the date test below off. For example, "week" keeps the
    // dates from today minus 6 days, seven calendar days in all.
    QDate limit;
    if (m_periodFilter == u"today")
        limit = today;
    else if (m_periodFilter == u"week")
        limit = today.addDays(-6);
    else if (m_periodFilter == u"month")
        limit = today.addDays(-29);
    // Surrounding spaces are ignored, and an empty search keeps every row.
    const QString search = m_searchText.trimmed();

    QList<int> rows;
    for (int i = 0; i < m_captures.size(); ++i) {
        const Capture &capture = m_captures[i];
        if (!m_systemFilter.isEmpty() && capture.systemId != m_systemFilter)
            continue;
        if (limit.isValid() && capture.capturedAt.toLocalTime().date() < limit)
            continue;
        if (!search.isEmpty()
            && !(capture.searchKey + u' ' + translated(capture.gameTitle)).contains(search, Qt::CaseInsensitive))
            continue;
        rows.append(i);
    }
    const bool oldestFirst = m_sortOrder == u"oldest";
    // A stable sort over indexes that are already in scan order; equal times fall back to the
    // path, so the result does not depend on scan order.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const Capture &left = m_captures[a];
        const Capture &right = m_captures[b];
        // One instant: by path whatever the order, so the rows never swap between scans.
        if (left.capturedAt == right.capturedAt)
            return left.path < right.path;
        return oldestFirst ? left.capturedAt < right.capturedAt : left.capturedAt > right.capturedAt;
    });
    return rows;
}

QVariantMap ScreenshotLibraryModel::screenshotAt(int row) const
{
    // Out of range gives an empty map.
    if (row < 0 || row >= m_visibleRows.size())
        return {};
    return rowMap(m_captures[m_visibleRows[row]]);
}

int ScreenshotLibraryModel::indexOf(const QUrl &file) const
{
    if (!file.isLocalFile())
        return -1;
    const QString path = file.toLocalFile();
    // Exact path text comparison in the shown rows: a URL that names the same file another way, or
    // a file hidden by a filter, gives -1.
    for (int row = 0; row < m_visibleRows.size(); ++row) {
        if (m_captures[m_visibleRows[row]].path == path)
            return row;
    }
    return -1;
}

bool ScreenshotLibraryModel::removeScreenshot(const QUrl &file)
{
    // An earlier message is cleared first, so it never stays beside a new result.
    setError(QString());
    // Only a file this model shows is ever deleted.
    const int row = indexOf(file);
    if (row < 0) {
        setError(tr("This screenshot is no longer in the gallery."));
        return false;
    }
    // The path comes from the shown row, never straight from the URL.
    QFile screenshot(m_captures[m_visibleRows[row]].path);
    if (!screenshot.remove()) {
        setError(tr("Could not delete screenshot: %1").arg(screenshot.errorString()));
        return false;
    }
    // The rescan drops the deleted file and updates the count.
    reload();
    return true;
}

void ScreenshotLibraryModel::clearError()
{
    setError(QString());
}

void ScreenshotLibraryModel::setError(const QString &error)
{
    // errorChanged fires only on a real change, so clearing an empty error emits nothing.
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace orvanel
