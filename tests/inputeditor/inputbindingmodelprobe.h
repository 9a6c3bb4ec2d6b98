#pragma once

// A look inside the binding model for the tests that set a draft and a live inventory directly
// instead of loading them from a core.

#include "inputbindingmodel.h"

namespace orvanel {

struct InputBindingModelProbe {
    InputBindingModel &c;

    void rebuildRows() { c.rebuildRows(); }
    quint64 bindingDeviceId(const QJsonObject &binding) const { return c.bindingDeviceId(binding); }
    double liveBindingValue(const protocol::InputElement &element, double reading, bool analogView)
    {
        return c.liveBindingValue(element, reading, analogView);
    }
    QString keyUsageName(uint usage) const { return c.keyUsageName(usage); }
    int liveBuilds() const { return c.liveBuilds; }
    bool hasLiveRuntime() const { return c.liveState != nullptr; }
    QSet<QString> liveButtonKeys() const { return c.liveButtonKeys; }
    // Stands in for the aim test's window where a test only needs one to exist.
    void setAimTestWindow(QWindow *window) { c.aimTestWindow = window; }
    QVariantMap aimTestDisplay() const { return c.aimTestDisplay; }
    QByteArray aimPreviewJson() const { return c.aimPreviewJson; }
    QList<RegionalInputCopy::Target> regionalTargets() const { return c.regionalTargets(); }
};

} // namespace orvanel
