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
    QList<RegionalInputCopy::Target> regionalTargets() const { return c.regionalTargets(); }
};

} // namespace orvanel
