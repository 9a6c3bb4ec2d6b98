#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace orvanel::runtime {

// What the runtime coordinator needs of the input binding model: whether the input editor holds a
// system's core, its maintenance marks and the input-service set-up of each installed core. The
// coordinator reaches the model only through this interface, so the runtime area does not link the
// input editor: start-up hands it an adapter onto the model, tests a recording stand-in. `changed`
// follows every change of the model.
class RuntimeInputLink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The game whose input is edited; its system is the part before the first ".".
    virtual QString gameId() const = 0;
    // The draft differs from the saved input document.
    virtual bool dirty() const = 0;
    // An input settings operation is outstanding.
    virtual bool busy() const = 0;
    // The editor's input session holds a core (running core, service client or process, operation).
    virtual bool holdsCore() const = 0;
    // Closes the binding editor and ends its input session.
    virtual bool closeEditor() = 0;
    virtual void setMaintenance(const QString &systemId, bool on) = 0;
    virtual void setManagedCores(bool managed) = 0;
    virtual void configureCore(const QString &program, const QString &package, const QString &state, bool providers,
                               const QString &key, const QString &context) = 0;
    virtual void removeCore(const QString &systemId) = 0;
    virtual void setNativeGameId(const QString &gameId, const QString &nativeGameId) = 0;
    virtual void updateGameTitles(const QVariantList &games) = 0;

signals:
    void changed();
};

} // namespace orvanel::runtime
