#pragma once

#include "reportjob.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <thread>

namespace orvanel {

// Problem reports for the interface (the root-context property "reportManager"): lists the
// diagnostic sources a report can be made from and the saved reports, creates a report, opens one,
// rewrites its description, exports it as a ZIP archive, removes it, and hands a summary of the
// open report to the clipboard. Creation, export and removal run one at a time on a job thread;
// their results come back to the GUI thread. Every error text is a fixed English sentence.
class ReportManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString exportPath READ exportPath NOTIFY changed)
    Q_PROPERTY(QVariantList sources READ sources NOTIFY changed)
    Q_PROPERTY(QVariantList drafts READ drafts NOTIFY changed)
    Q_PROPERTY(QVariantMap current READ current NOTIFY changed)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY changed)

public:
    using Result = ReportJobResult;

    // An empty root means the folder "diagnostics" in the state root. Lists the sources once.
    explicit ReportManager(QObject *parent = nullptr, const QString &root = QString());
    // Stops the running job and waits for it before anything else goes.
    ~ReportManager() override;

    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    QString exportPath() const { return m_exportPath; }
    QVariantList sources() const { return m_sources; }
    QVariantList drafts() const { return m_drafts; }
    QVariantMap current() const { return m_current; }
    int pendingCount() const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE QString recommendedSource(const QString &gameId = QString(), const QString &sourceId = QString()) const;
    Q_INVOKABLE void create(const QString &sourceId, bool includeDump = false, const QUrl &screenshot = QUrl(),
                            const QString &description = QString(), const QUrl &destination = QUrl(),
                            const QVariantMap &subject = QVariantMap(), bool includeEnvironment = false);
    Q_INVOKABLE QString suggestedFileName(const QVariantMap &subject = QVariantMap(), const QString &sourceId = QString()) const;
    Q_INVOKABLE QUrl exportDirectory() const;
    Q_INVOKABLE QUrl reportDirectory() const;
    Q_INVOKABLE bool open(const QString &id);
    Q_INVOKABLE bool describe(const QString &text);
    Q_INVOKABLE void exportReport(const QUrl &destination);
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void copySummary();

    // Runs one job on the job thread; after it succeeds, the report that became current is
    // exported to chainedExport (when not empty).
    void run(ReportJob job, const QUrl &chainedExport);

    // Set by the host: the configuration snapshot of a game, stored with a report that includes the
    // environment. May stay empty.
    std::function<QVariantMap(const QString &gameId)> configurationProvider;

signals:
    void changed();
    void copyRequested(const QString &text);

private:
    void deliver(const Result &result, const QString &errorText, const QUrl &chainedExport);
    void setError(const QString &text);

    const QString root;
    QString m_error;
    QString m_exportPath;
    QVariantList m_sources;
    QVariantList m_drafts;
    QVariantMap m_current;
    bool m_busy = false;
    std::jthread m_worker;
};

} // namespace orvanel
