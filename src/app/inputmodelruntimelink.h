#pragma once

#include "runtimeinputlink.h"

namespace orvanel {

class InputBindingModel;

// The runtime coordinator's view of the input binding model: every call goes to the model, and
// the model's `changed` is the link's.
class InputModelRuntimeLink final : public runtime::RuntimeInputLink
{
    Q_OBJECT

public:
    explicit InputModelRuntimeLink(InputBindingModel *model, QObject *parent = nullptr);

    QString gameId() const override;
    bool dirty() const override;
    bool busy() const override;
    bool holdsCore() const override;
    bool closeEditor() override;
    void setMaintenance(const QString &systemId, bool on) override;
    void setManagedCores(bool managed) override;
    void configureCore(const QString &program, const QString &package, const QString &state, bool providers,
                       const QString &key, const QString &context) override;
    void removeCore(const QString &systemId) override;
    void setNativeGameId(const QString &gameId, const QString &nativeGameId) override;
    void updateGameTitles(const QVariantList &games) override;

private:
    InputBindingModel *m_model;
};

} // namespace orvanel
