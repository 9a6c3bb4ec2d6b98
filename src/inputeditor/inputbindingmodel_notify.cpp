#include "inputbindingmodel.h"

namespace orvanel {

// A property is announced this way when its own signal is named after it ("rows" → rowsChanged).
void InputBindingModel::followPropertyChanges()
{
    const QMetaObject *meta = metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QMetaMethod signal = property.notifySignal();
        if (signal.isValid() && signal.name() == QByteArray(property.name()) + "Changed")
            publishedProperties.append(PublishedProperty{property, signal, QVariant()});
    }
    connect(this, &InputBindingModel::changed, this, &InputBindingModel::publishChanges);
    connect(this, &InputBindingModel::liveStateChanged, this, &InputBindingModel::publishChanges);
}

// The first listener of a property (a binding, a spy) has just read it, or reads it now: what it
// saw is what the next change is compared with.
void InputBindingModel::connectNotify(const QMetaMethod &signal)
{
    for (PublishedProperty &entry : publishedProperties) {
        if (entry.signal == signal) {
            if (!entry.value.isValid())
                entry.value = entry.property.read(this);
            return;
        }
    }
}

// Most changes touch a small part of the model, while a view binds to most of its properties:
// each listened property is compared with what its listeners last saw, so that a view re-reads
// only what moved. A property nobody listens to is not read. A binding that runs in between may
// change the model again and come back here: only values are written then, never the list.
void InputBindingModel::publishChanges()
{
    for (PublishedProperty &entry : publishedProperties) {
        if (!isSignalConnected(entry.signal)) {
            entry.value = QVariant();
            continue;
        }
        QVariant value = entry.property.read(this);
        if (entry.value.isValid() && value == entry.value)
            continue;
        entry.value = std::move(value);
        entry.signal.invoke(this, Qt::DirectConnection);
    }
}

} // namespace orvanel
