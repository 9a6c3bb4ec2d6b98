/*
 * Adapts InputBindingModel to the runtime's RuntimeInputLink interface. Each override forwards its
 * arguments to the model's method of the same name and returns its result unchanged. The model's
 * changed signal is relayed as the link's own. The link holds a raw model pointer, so the model
 * must still exist whenever a method is called.
 */
#include "inputmodelruntimelink.h"

#include "inputbindingmodel.h"

namespace orvanel {

InputModelRuntimeLink::InputModelRuntimeLink(InputBindingModel *model, QObject *parent)
    : runtime::RuntimeInputLink(parent)
    , m_model(model)
{
    // A signal-to-signal connection: the link keeps no state of its own, and every model change
    // reaches its listeners directly.
    connect(model, &InputBindingModel::changed, this, &RuntimeInputLink::changed);
}

QString InputModelRuntimeLink::gameId() const
{
    return m_model->gameId();
}

bool InputModelRuntimeLink::dirty() const
{
    return m_model->dirty();
}

bool InputModelRuntimeLink::busy() const
{
    return m_model->busy();
}

bool InputModelRuntimeLink::holdsCore() const
{
    return m_model->holdsCore();
}

bool InputModelRuntimeLink::closeEditor()
{
    return m_model->closeEditor();
}

void InputModelRuntimeLink::setMaintenance(const QString &systemId, bool on)
{
    m_model->setMaintenance(systemId, on);
}

void InputModelRuntimeLink::setManagedCores(bool managed)
{
    m_model->setManagedCores(managed);
}

void InputModelRuntimeLink::configureCore(const QString &program, const QString &package, const QString &state,
                                          bool providers, const QString &key, const QString &context)
{
    m_model->configureCore(program, package, state, providers, key, context);
}

void InputModelRuntimeLink::removeCore(const QString &systemId)
{
    m_model->removeCore(systemId);
}

void InputModelRuntimeLink::setNativeGameId(const QString &gameId, const QString &nativeGameId)
{
    m_model->setNativeGameId(gameId, nativeGameId);
}

void InputModelRuntimeLink::updateGameTitles(const QVariantList &games)
{
    m_model->updateGameTitles(games);
}

} // namespace orvanel
