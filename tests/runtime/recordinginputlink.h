/*
 * Test double for the runtime input link. The four queries return public fields that each test
 * sets, and most actions append one formatted line to `calls`, so tests can assert on plain
 * strings. setManagedCores and updateGameTitles record nothing.
 */
#pragma once

#include "runtime/runtimeinputlink.h"

#include <QStringList>

// Records what the coordinator asks of the input editor; its state is set by each test.
class RecordingInputLink : public orvanel::runtime::RuntimeInputLink
{
public:
    QString game;
    bool draftDirty = false;
    bool operationBusy = false;
    bool holding = false;
    // Lines in order of arrival; tests clear it between phases.
    QStringList calls;

    QString gameId() const override { return game; }
    bool dirty() const override { return draftDirty; }
    bool busy() const override { return operationBusy; }
    bool holdsCore() const override { return holding; }
    bool closeEditor() override
    {
        calls << "closeEditor";
        // Always reports the editor as closed.
        return true;
    }
    void setMaintenance(const QString &systemId, bool on) override
    {
        // The flag prints as 1 or 0, e.g. "setMaintenance konami-viper 1".
        calls << QString("setMaintenance %1 %2").arg(systemId).arg(on);
    }
    void setManagedCores(bool) override {}
    void configureCore(const QString &program, const QString &package, const QString &state, bool providers,
                       const QString &key, const QString &context) override
    {
        // The six values are joined by '|', with providers printed as 1 or 0.
        calls << QString("configureCore %1|%2|%3|%4|%5|%6").arg(program, package, state).arg(providers).arg(key, context);
    }
    void removeCore(const QString &systemId) override { calls << "removeCore " + systemId; }
    void setNativeGameId(const QString &gameId, const QString &nativeGameId) override
    {
        calls << QString("setNativeGameId %1 %2").arg(gameId, nativeGameId);
    }
    void updateGameTitles(const QVariantList &) override {}
};
