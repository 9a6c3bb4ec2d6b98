#include "cardpreviewchanges.h"

#include <QMetaMethod>

namespace orvanel {

namespace {

const QString kFields = QStringLiteral("fields");

// A map from a client: the game core client passes maps, a client written in QML passes script
// values, which convert to maps.
QVariantMap asMap(const QVariant &value)
{
    return value.toMap();
}

QVariant recordId(const QVariant &record)
{
    return record.toMap().value(QStringLiteral("id"));
}

// Whether two records are the same. A record is a map; two records the client made from the same
// message may also share their data, which settles it at once.
bool sameRecord(const QVariant &a, const QVariant &b)
{
    if (a.metaType() == QMetaType::fromType<QVariantMap>() && b.metaType() == QMetaType::fromType<QVariantMap>()) {
        const auto &x = *static_cast<const QVariantMap *>(a.constData());
        const auto &y = *static_cast<const QVariantMap *>(b.constData());
        return x.isSharedWith(y) || x == y;
    }
    return a == b;
}

} // namespace

CardPreviewChanges::CardPreviewChanges(QObject *parent)
    : QObject(parent)
{
}

void CardPreviewChanges::setClient(QObject *client)
{
    if (m_client == client)
        return;
    QObject::disconnect(m_connection);
    m_client = client;
    m_shown.clear();
    m_last.clear();
    if (client) {
        const QMetaObject *meta = client->metaObject();
        const int index = meta->indexOfSignal("cardPreviewReady(QVariantMap)");
        if (index >= 0) {
            m_connection = connect(client, meta->method(index), this,
                                   metaObject()->method(metaObject()->indexOfSlot("takePreview(QVariantMap)")));
        } else if (const int scripted = meta->indexOfSignal("cardPreviewReady(QVariant)"); scripted >= 0) {
            m_connection = connect(client, meta->method(scripted), this,
                                   metaObject()->method(metaObject()->indexOfSlot("takeScriptPreview(QVariant)")));
        }
    }
    emit clientChanged();
}

void CardPreviewChanges::showSaved()
{
    m_shown = m_client ? asMap(m_client->property("cardDocument")).value(kFields).toList() : QVariantList();
}

void CardPreviewChanges::showNothing()
{
    m_shown.clear();
}

void CardPreviewChanges::showPreview()
{
    // The records no longer shown are let go at once. Freed on a pool thread, a large list
    // competed with the core computing the next preview and with this thread's allocations, and
    // made previews slower on two cores.
    m_shown = m_last;
}

QVariantList CardPreviewChanges::previewFields() const
{
    return m_last;
}

QVariantMap CardPreviewChanges::changes(const QVariantMap &preview, const QVariantList &shown, bool *partial)
{
    *partial = false;
    const QVariantList fields = preview.value(kFields).toList();
    if (fields.isEmpty() || fields.size() != shown.size())
        return preview;
    QVariantList changed;
    QVariantList positions;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Most records are unchanged, and a record equal to the one shown has its id.
        if (sameRecord(fields.at(i), shown.at(i)))
            continue;
        if (recordId(fields.at(i)) != recordId(shown.at(i)))
            return preview;
        changed.append(fields.at(i));
        positions.append(int(i));
    }
    QVariantMap reduced = preview;
    reduced.insert(kFields, changed);
    reduced.insert(QStringLiteral("fieldPositions"), positions);
    *partial = true;
    return reduced;
}

void CardPreviewChanges::takePreview(const QVariantMap &preview)
{
    m_last = preview.value(kFields).toList();
    bool partial = false;
    const QVariantMap handed = changes(preview, m_shown, &partial);
    emit previewArrived(handed, partial);
}

void CardPreviewChanges::takeScriptPreview(const QVariant &preview)
{
    takePreview(asMap(preview));
}

} // namespace orvanel
