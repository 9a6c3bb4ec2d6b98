#pragma once

#include "packages/runtime/runtimeinputlink.h"

namespace orvanel::startup {

// The runtime coordinator's view of an input editor while the run has none: nothing is edited,
// nothing holds a core, and what the coordinator hands over for input is dropped. The binding
// model's adapter takes its place once that model is part of the run.
class DetachedInputLink : public packages::RuntimeInputLink
{
public:
    using RuntimeInputLink::RuntimeInputLink;

    QString gameId() const override { return {}; }
    bool dirty() const override { return false; }
    bool busy() const override { return false; }
    bool holdsCore() const override { return false; }
    bool closeEditor() override { return true; }
    void setMaintenance(const QString &, bool) override {}
    void setManagedCores(bool) override {}
    void configureCore(const QString &, const QString &, const QString &, bool, const QString &,
                       const QString &) override
    {
    }
    void removeCore(const QString &) override {}
    void setNativeGameId(const QString &, const QString &) override {}
    void updateGameTitles(const QVariantList &) override {}
};

} // namespace orvanel::startup
