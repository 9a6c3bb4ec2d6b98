#pragma once

#include "storage/frontenddocumentstore.h"
#include "crosshairimagefolder.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace orvanel {

// The crosshair profile library: built-in templates, custom profiles (drawn or from PNG images)
// and the crosshair saved for every player of every game. It caches nothing: each query reads the
// document "crosshairs/library" afresh and each change is one document-store transaction, so
// several instances (in this process or another) see each other's changes. Outcomes are reported
// through `error`, `revision` and `changed`, never by exceptions. Lives on the GUI thread.
class CrosshairProfiles : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList profiles READ profiles NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QStringList parameterKeys READ parameterKeys CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    // rootFolder holds "crosshairs/images" (the state root when empty); an empty databasePath is
    // the default document store. Nothing is read or created here.
    explicit CrosshairProfiles(QObject *parent = nullptr, const QString &rootFolder = QString(),
                               QString databasePath = QString());
    ~CrosshairProfiles() override;

    // The built-in profiles in catalogue order, then the custom profiles by id.
    QVariantList profiles() const;
    // The last failure's message; null when there is none.
    QString error() const { return m_error; }
    // The twenty appearance keys in their fixed order.
    QStringList parameterKeys() const;
    // Grows by one with every successful change, every refresh and every change of language.
    int revision() const { return m_revision; }

    // Custom images.
    Q_INVOKABLE QString importPng(const QUrl &file, const QString &name);
    Q_INVOKABLE bool replacePng(const QString &id, const QUrl &file);
    // Names.
    Q_INVOKABLE QString suggestedName(const QString &base) const;
    Q_INVOKABLE QString copyName(const QString &id) const;
    Q_INVOKABLE QString nameError(const QString &name, const QString &exceptId = QString()) const;
    Q_INVOKABLE void clearError();
    // Editing.
    Q_INVOKABLE QString duplicate(const QString &id, const QString &name);
    Q_INVOKABLE bool edit(const QString &id, const QVariantMap &values);
    // Keeps the images named by an open editor's unsaved drafts until it releases them or dies.
    Q_INVOKABLE void protectDraftImages(QObject *owner, const QVariantList &appearances);
    Q_INVOKABLE void releaseDraftImages(QObject *owner);
    Q_INVOKABLE bool remove(const QString &id, bool confirmReferences = false);
    // The player keys whose assignment names id.
    Q_INVOKABLE QVariantList uses(const QString &id) const;
    Q_INVOKABLE bool assign(const QString &game, int player, const QString &id,
                            const QString &visibility = QStringLiteral("always"));
    Q_INVOKABLE QString visibility(const QString &game, int player) const;
    Q_INVOKABLE QString selected(const QString &game, int player) const;
    Q_INVOKABLE QVariantMap profile(const QString &id) const;
    Q_INVOKABLE void refresh();
    // The appearance in force for a game player: its saved crosshair, else its assignment.
    Q_INVOKABLE QVariantMap gameProfile(const QString &game, int player) const;
    Q_INVOKABLE bool saveGame(const QString &game, const QVariantList &players);
    Q_INVOKABLE QString saveTemplate(const QVariantMap &values, const QString &name);
    Q_INVOKABLE QVariantList savedPlayers() const;
    // renderImage as a "data:image/png;base64," URL; empty when nothing is shown.
    Q_INVOKABLE QUrl previewImage(const QVariantMap &values, int player = 1) const;

    // The stored library document; empty when missing or unreadable.
    QJsonObject library() const;
    // The stored file of a digest; empty unless the digest is 64 lower-case hexadecimal digits.
    QString imagePath(const QString &digest) const;
    // The master image of an appearance for a player: null when it is switched off, set to no
    // crosshair, invalid, or a custom image that is missing or no longer matches its digest. Else a
    // square RGBA8888 image of 16 to 512 pixels a side (256 for drawn styles).
    QImage renderImage(const QVariantMap &values, int player) const;

signals:
    void changed();

protected:
    // The built-in names are translated: a change of language is a change of the library.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVariantMap profileFrom(const QJsonObject &library, const QString &id) const;
    QString insert(QJsonObject profile, const QString &name);
    QJsonObject storePng(const QUrl &file);
    void pruneImages(const QString &digest);
    bool setError(const QString &text);
    void bumpRevision();

    FrontendDocumentStore m_store;
    crosshair::CrosshairImageFolder m_images;
    QString m_error;
    int m_revision = 0;
    // Owner object -> digests its drafts keep alive; owners whose destruction is already watched.
    QHash<QObject *, QSet<QString>> m_draftImages;
    QSet<QObject *> m_draftOwners;
};

} // namespace orvanel
