#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace orvanel {

// What the core manager needs of the running client of one system's core: which system it serves,
// the native catalogue it validates and how that validation ended, a way to ask for a new one, and
// its launch diagnostics. The game core client is the one implementation; the core manager keeps
// it through a weak reference and never owns it.
class CoreRuntime : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The system this runtime serves ("igspc", "konami-viper").
    virtual QString systemId() const = 0;
    // The outcome of the last catalogue validation, read right after catalogStateChanged: empty
    // after a success, the failure's message otherwise.
    virtual QString catalogErrorText() const = 0;
    // Queues a new catalogue validation; it ends with catalogStateChanged and, on success,
    // catalogReceived.
    Q_INVOKABLE virtual void refreshCatalog() = 0;
    // The launch diagnostics object the runtime owns, for the pages.
    virtual QObject *launchDiagnostics() = 0;

signals:
    // The validated native catalogue: one map per game the core recognised.
    void catalogReceived(const QVariantList &games);
    // A catalogue validation started or ended.
    void catalogStateChanged();
};

} // namespace orvanel
