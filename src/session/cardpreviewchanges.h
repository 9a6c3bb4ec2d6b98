#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace orvanel {

// The card editor's side of a game core client's card previews. A preview brings every field
// record of the card anew, and a card may have thousands; turning them all into script objects
// for every edit costs the editor more than the core's whole round trip. This object follows the
// client's `cardPreviewReady`, compares the preview's records here with the records the editor
// shows (the saved card's, or those of the last preview it took) and hands on only the records
// that differ, with their positions.
//
// The editor says what it shows: `showSaved` after it took the client's card document,
// `showNothing` while no card is open, `showPreview` after it took the last preview handed on.
// A preview whose record ids are not those shown, one by one, is handed on whole.
class CardPreviewChanges : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *client READ client WRITE setClient NOTIFY clientChanged)

public:
    explicit CardPreviewChanges(QObject *parent = nullptr);

    QObject *client() const { return m_client; }
    void setClient(QObject *client);

    Q_INVOKABLE void showSaved();
    Q_INVOKABLE void showNothing();
    Q_INVOKABLE void showPreview();
    // The records of the last preview handed on, all of them.
    Q_INVOKABLE QVariantList previewFields() const;

    // What `previewArrived` hands on for `preview` when `shown` are the records shown: the whole
    // preview, or (`partial`) the preview whose "fields" are the differing records and whose
    // "fieldPositions" are their positions.
    static QVariantMap changes(const QVariantMap &preview, const QVariantList &shown, bool *partial);

signals:
    void clientChanged();
    // The client's preview, its fields reduced to the changed ones when `partial`.
    void previewArrived(const QVariantMap &preview, bool partial);

private slots:
    void takePreview(const QVariantMap &preview);
    void takeScriptPreview(const QVariant &preview);

private:
    QPointer<QObject> m_client;
    QMetaObject::Connection m_connection;
    QVariantList m_shown;
    QVariantList m_last;
};

} // namespace orvanel
