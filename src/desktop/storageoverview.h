#pragma once

#include "packages/downloadcacheaccess.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <thread>

namespace orvanel {

// Where the front end keeps its files and what they take on disk, for the storage page (the
// root-context property "storageOverview"): the program, the package library with its staging
// area, each game installation directory, the saved state of the front end and of the cores, the
// screenshots and the caches, measured on a worker thread as a list of plain maps. It also empties
// the download cache on request, under the exclusive download-cache lease, so that no installation
// or download loses a file it is using. Measuring and cleaning share the one worker, `busy` and
// `error`.
class StorageOverview : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList locations READ locations NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // Each walk of a location stops with an error past this many entries.
    static constexpr int kEntryLimit = 400000;

    // Reports the default screenshot folder until told otherwise. Measures nothing yet.
    explicit StorageOverview(QObject *parent = nullptr, int entryLimit = kEntryLimit);
    // Stops the worker and waits for it; a held lease goes with the object.
    ~StorageOverview() override;

    // Written by the main function on the GUI thread.
    // Refuses a cleanup while another operation uses the downloads: its text, or empty to go ahead.
    std::function<QString()> clearGuard;
    QString capturesDirectory;
    // Further data folders to report as core data (the state folders of the game cores).
    QStringList coreStateDirectories;

    QVariantList locations() const { return m_locations; }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }

    // Measures every location again, unless a measurement or cleanup runs.
    Q_INVOKABLE void refresh();
    // Removes the folder "downloads" of the cache root with everything in it, then measures again.
    Q_INVOKABLE void clearDownloadCache();

signals:
    void changed();

private:
    void measured(const QVariantList &locations, const QString &error);
    void cleared(const QString &error);

    std::jthread m_worker;
    std::shared_ptr<DownloadCacheAccess::Lease> m_downloadLease; // held only while a cleanup runs
    QVariantList m_locations;
    QString m_error;
    bool m_busy = false;
    const int m_entryLimit;
};

} // namespace orvanel
