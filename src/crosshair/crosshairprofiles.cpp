/*
 * Fronts the stored crosshair library: one JSON document kept under a single key in m_store, plus
 * image files in m_images named by digest. Queries read the library afresh on each call and add
 * display fields. Edits run a mutation callback through m_store.update, then bumpRevision clears
 * any error and emits changed. Failures go through setError, which also emits changed. Custom PNGs
 * are checked, stored by digest and pruned once no custom profile, saved game or draft owner names
 * them, and translator changes bump the revision as well.
 */
#include "crosshairprofiles.h"

#include "crosshairappearance.h"
#include "crosshairlibrary.h"
#include "crosshairmutations.h"
#include "crosshairnames.h"
#include "crosshairpainter.h"
#include "crosshairpng.h"
#include "platform/safeopen.h"
#include "platform/storageroots.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace orvanel {

using namespace crosshair;

namespace {

// Game ids are stored inside player keys ("<game>/p<n>"), so they may not hold "/" and stay short.
constexpr int kMaxGameIdLength = 256;
// Player numbers run from 1 to this value, and saveGame takes at most this many entries.
constexpr int kMaxPlayers = 4;

const QString kStyle = QStringLiteral("style");
const QString kSha256 = QStringLiteral("sha256");
const QString kTemplateId = QStringLiteral("templateId");
const QString kVisibility = QStringLiteral("visibility");
const QString kPlayer = QStringLiteral("player");
const QString kBuiltin = QStringLiteral("builtin");

bool isPng(const QVariantMap &values)
{
    return values.value(kStyle).toString() == QLatin1String("png");
}

// profiles() builds built-in ids the same way: this prefix followed by a shape name.
bool isBuiltinId(const QString &id)
{
    return id.startsWith(QLatin1String(kBuiltinPrefix));
}

QString imagesFolder(const QString &rootFolder)
{
    // An empty rootFolder falls back to the platform state root.
    return QDir(rootFolder.isEmpty() ? platform::stateRoot() : rootFolder).filePath(QStringLiteral("crosshairs/images"));
}

} // namespace

CrosshairProfiles::CrosshairProfiles(QObject *parent, const QString &rootFolder, QString databasePath)
    : QObject(parent)
    , m_store(std::move(databasePath))
    , m_images(imagesFolder(rootFolder))
{
    // The application object hears of every installed or removed translator.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

CrosshairProfiles::~CrosshairProfiles()
{
    // Off the application's filters before the members go: QObject's destructor takes it off only
    // after them, and an event sent meanwhile would reach a half-destroyed filter.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool CrosshairProfiles::eventFilter(QObject *watched, QEvent *event)
{
    // Only language changes on the application object count. The base filter's result is returned,
    // so the event carries on.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        bumpRevision();
    return QObject::eventFilter(watched, event);
}

QStringList CrosshairProfiles::parameterKeys() const
{
    return styleKeys;
}

QJsonObject CrosshairProfiles::library() const
{
    // Nothing is cached; every query reads the whole document again.
    return m_store.read(QLatin1String(kLibraryKey));
}

QString CrosshairProfiles::imagePath(const QString &digest) const
{
    return m_images.imagePath(digest);
}

bool CrosshairProfiles::setError(const QString &text)
{
    // Returns false so that bool methods can end with return setError(...); string methods return
    // an empty id after calling it.
    m_error = text;
    emit changed();
    return false;
}

void CrosshairProfiles::bumpRevision()
{
    // Each successful change and each refresh clears any pending error.
    if (!m_error.isNull())
        m_error = QString();
    ++m_revision;
    emit changed();
}

void CrosshairProfiles::clearError()
{
    // Emits only when there was a visible error to clear.
    if (m_error.isEmpty())
        return;
    m_error = QString();
    emit changed();
}

void CrosshairProfiles::refresh()
{
    bumpRevision();
}

// ---- Queries ------------------------------------------------------------------------------------

QVariantMap CrosshairProfiles::profileFrom(const QJsonObject &library, const QString &id) const
{
    // An unknown id gives an empty map, and every caller treats isEmpty as not found. Built-ins
    // get their translated label as name, and only the no-crosshair entry is read-only. A png
    // profile is "available", with an image URL, only when its file is found.
    QVariantMap values = crosshairProfileAppearance(library, id);
    if (values.isEmpty())
        return values;
    if (isBuiltinId(id)) {
        const char *label = crosshairStyleLabel(id.mid(int(qstrlen(kBuiltinPrefix))));
        values.insert(QStringLiteral("name"), QCoreApplication::translate(kTranslationContext, label));
        values.insert(kBuiltin, true);
        values.insert(QStringLiteral("readOnly"), id == QLatin1String(kNoCrosshairId));
    }
    values.insert(QStringLiteral("id"), id);
    if (isPng(values)) {
        const QString file = m_images.availableFile(values.value(kSha256).toString());
        values.insert(QStringLiteral("available"), !file.isEmpty());
        if (!file.isEmpty())
            values.insert(QStringLiteral("image"), QUrl::fromLocalFile(file));
    } else {
        values.insert(QStringLiteral("available"), true);
    }
    return values;
}

QVariantList CrosshairProfiles::profiles() const
{
    const QJsonObject document = library();
    QVariantList result;
    // Built-ins come first, in crosshairShapes order. Custom profiles follow in QJsonObject key
    // order, which is sorted by id; the ids are random UUIDs, so this is not creation order.
    for (const QString &shape : crosshairShapes())
        result.append(profileFrom(document, QLatin1String(kBuiltinPrefix) + shape));
    const QJsonObject custom = crosshairSection(document, "profiles");
    for (auto it = custom.begin(); it != custom.end(); ++it)
        result.append(profileFrom(document, it.key()));
    return result;
}

QVariantMap CrosshairProfiles::profile(const QString &id) const
{
    return profileFrom(library(), id);
}

QVariantMap CrosshairProfiles::gameProfile(const QString &game, int player) const
{
    const QJsonObject document = library();
    const QString key = crosshairPlayerKey(game, player);
    // A saved crosshair stays as saved, whatever later happens to the profile it came from.
    const QJsonObject saved = crosshairSection(document, "games").value(key).toObject();
    // A saved per-game record wins over any assignment.
    if (!saved.isEmpty())
        return normalizeAppearance(saved.toVariantMap());
    const QJsonValue assigned = crosshairSection(document, "assignments").value(key);
    // A missing or non-string assignment falls back to the default template.
    const QString templateId = assigned.isString() ? assigned.toString() : QString::fromLatin1(kDefaultTemplateId);
    return crosshairAssignedAppearance(document, key, templateId);
}

QString CrosshairProfiles::visibility(const QString &game, int player) const
{
    // A record without a visibility counts as "always".
    return gameProfile(game, player).value(kVisibility, QStringLiteral("always")).toString();
}

QString CrosshairProfiles::selected(const QString &game, int player) const
{
    const QJsonObject document = library();
    const QJsonValue assigned = crosshairSection(document, "assignments").value(crosshairPlayerKey(game, player));
    const QString fallback = QString::fromLatin1(kDefaultTemplateId);
    const QString id = assigned.isString() ? assigned.toString() : fallback;
    // An assignment naming a deleted profile falls back to the default id.
    return crosshairProfileAppearance(document, id).isEmpty() ? fallback : id;
}

QVariantList CrosshairProfiles::savedPlayers() const
{
    // Assigned players without a saved crosshair count too: upgrade a copy, never the store.
    QJsonObject document = library();
    crosshairGames(document);
    const QJsonObject games = crosshairSection(document, "games");
    QVariantList result;
    for (auto it = games.begin(); it != games.end(); ++it) {
        const QString key = it.key();
        // Example: "arcade/p2" splits at 6 into game "arcade" and player 2. Keys without "/p", or
        // with nothing before it, are skipped. Game ids cannot hold "/", so the last "/p" is the
        // separator. A non-numeric tail gives player 0.
        const qsizetype split = key.lastIndexOf(QLatin1String("/p"));
        if (split < 1)
            continue;
        bool ok = false;
        const int player = key.mid(split + 2).toInt(&ok);
        result.append(QVariantMap{{QStringLiteral("game"), key.left(split)}, {kPlayer, ok ? player : 0}});
    }
    return result;
}

QVariantList CrosshairProfiles::uses(const QString &id) const
{
    const QJsonObject assignments = crosshairSection(library(), "assignments");
    QVariantList keys;
    for (auto it = assignments.begin(); it != assignments.end(); ++it) {
        // Collects the player keys, not the games, whose assignment names this id.
        if (it.value().toString() == id)
            keys.append(it.key());
    }
    return keys;
}

// ---- Names --------------------------------------------------------------------------------------

QString CrosshairProfiles::nameError(const QString &name, const QString &exceptId) const
{
    return crosshairNameError(name, library(), exceptId);
}

QString CrosshairProfiles::suggestedName(const QString &base) const
{
    // An empty exceptId means every stored name counts as taken.
    return crosshairSuggestedName(base, crosshairTakenNames(library(), QString()));
}

QString CrosshairProfiles::copyName(const QString &id) const
{
    // Works from the shown name, so copies of built-ins start from their translated label.
    return suggestedName(crosshairCopyBase(profile(id).value(QStringLiteral("name")).toString()));
}

// ---- Painting -----------------------------------------------------------------------------------

QImage CrosshairProfiles::renderImage(const QVariantMap &values, int player) const
{
    // Hidden or no-crosshair appearances draw nothing.
    if (values.value(kVisibility).toString() == QLatin1String("off")
        || values.value(kTemplateId).toString() == QLatin1String(kNoCrosshairId))
        return QImage();
    QImage custom;
    if (isPng(values)) {
        // Read, hashed and decoded on every call: the file must still be the one the digest names.
        const QByteArray bytes = m_images.read(values.value(kSha256).toString());
        // A missing file and a file that no longer decodes both give a null image. The reason is
        // dropped because no error pointer is passed.
        if (bytes.isNull())
            return QImage();
        custom = crosshairPngError(bytes, nullptr);
        if (custom.isNull())
            return QImage();
    }
    return render(values, player, custom);
}

QUrl CrosshairProfiles::previewImage(const QVariantMap &values, int player) const
{
    const QImage image = renderImage(values, player);
    if (image.isNull())
        return QUrl();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG travels as a data URL, so the view needs no temporary file.
    if (!image.save(&buffer, "PNG"))
        return QUrl();
    return QUrl(QLatin1String("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
}

// ---- Custom images ------------------------------------------------------------------------------

QJsonObject CrosshairProfiles::storePng(const QUrl &file)
{
    // Remote or non-file URLs give an empty path and are refused here.
    const QString local = file.isLocalFile() ? file.toLocalFile() : QString();
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
        setError(tr("Choose a local PNG file."));
        return {};
    }
    QFile source;
    // Opened without waiting: a FIFO put in place of the chosen file since the check is refused.
    if (!platform::openFileForReading(source, local) || source.size() > kMaxPngBytes) {
        setError(tr("The PNG could not be read or exceeds 2 MiB."));
        return {};
    }
    // One byte more than allowed, so a file that grew since its size was taken is still refused.
    const QByteArray bytes = source.read(kMaxPngBytes + 1);
    QString pngError;
    const QImage image = crosshairPngError(bytes, &pngError);
    if (image.isNull()) {
        setError(pngError);
        return {};
    }

    // Equal bytes give equal digests, so the same image imported twice shares one file.
    const QString digest = CrosshairImageFolder::digestOf(bytes);
    // Every StoreResult has a case; only Stored goes on to build the record.
    switch (m_images.store(bytes, digest)) {
    case CrosshairImageFolder::StoreResult::Stored:
        break;
    case CrosshairImageFolder::StoreResult::Unavailable:
        setError(tr("The crosshair data directory is unavailable."));
        return {};
    case CrosshairImageFolder::StoreResult::Damaged:
        setError(tr("The saved crosshair image is damaged."));
        return {};
    case CrosshairImageFolder::StoreResult::NotSaved:
        setError(tr("The crosshair image could not be saved."));
        return {};
    }
    // The png defaults come from normalisation. "pixels" is the checked side, and width equals
    // height because the image is square.
    QJsonObject values = QJsonObject::fromVariantMap(normalizeAppearance({{kStyle, QStringLiteral("png")}}));
    values.insert(kSha256, digest);
    values.insert(QStringLiteral("pixels"), image.width());
    return values;
}

void CrosshairProfiles::pruneImages(const QString &digest)
{
    // No path for the digest means there is nothing to prune.
    if (imagePath(digest).isEmpty())
        return;
    // Any draft owner still holding the digest keeps the file.
    for (const QSet<QString> &protectedDigests : std::as_const(m_draftImages)) {
        if (protectedDigests.contains(digest))
            return;
    }
    // A library that cannot be read right now may still name the file: keep it.
    QString readError;
    const QJsonObject document = m_store.read(QLatin1String(kLibraryKey), &readError);
    if (!readError.isEmpty())
        return;
    // Both custom profiles and saved game records can hold a digest. Assignments hold only ids.
    for (const char *section : {"profiles", "games"}) {
        const QJsonObject entries = crosshairSection(document, section);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QJsonValue stored = it.value().toObject().value(kSha256);
            if (stored.isString() && stored.toString() == digest)
                return;
        }
    }
    m_images.remove(digest);
}

QString CrosshairProfiles::importPng(const QUrl &file, const QString &name)
{
    // The name is checked before the file is stored, so a bad name leaves nothing behind.
    if (!crosshairNameValid(name)) {
        setError(tr("Enter a name of 1–80 characters."));
        return QString();
    }
    const QJsonObject values = storePng(file);
    if (values.isEmpty())
        return QString();
    const QString id = insert(values, name);
    // A failed insert leaves the new file unused unless something else already shares its digest.
    if (id.isEmpty())
        pruneImages(values.value(kSha256).toString());
    return id;
}

bool CrosshairProfiles::replacePng(const QString &id, const QUrl &file)
{
    // Read before the update so that the old digest is still known afterwards.
    const QVariantMap current = profile(id);
    if (current.isEmpty() || current.value(kBuiltin).toBool())
        return setError(tr("Duplicate a built-in profile before editing it."));
    const QJsonObject values = storePng(file);
    if (values.isEmpty())
        return false;

    bool found = false;
    QString storeError;
    const bool stored = m_store.update(
        QLatin1String(kLibraryKey),
        [&](QJsonObject &document) { crosshairReplaceImage(document, id, values, found); }, &storeError);
    if (stored && found) {
        // The old file stays while anything, this profile included, still uses it.
        pruneImages(current.value(kSha256).toString());
        bumpRevision();
        return true;
    }
    // On failure the new file goes unless something uses it. When the update ran but found no
    // profile, the store gives no error, hence the not-found message.
    pruneImages(values.value(kSha256).toString());
    return setError(found ? storeError : tr("Crosshair profile not found."));
}

void CrosshairProfiles::protectDraftImages(QObject *owner, const QVariantList &appearances)
{
    if (!owner)
        return;
    // Connects once per owner, however many times the owner calls this.
    if (!m_draftOwners.contains(owner)) {
        m_draftOwners.insert(owner);
        // The owner is used only as a key once it is being destroyed.
        connect(owner, &QObject::destroyed, this, [this, owner] {
            releaseDraftImages(owner);
            m_draftOwners.remove(owner);
        });
    }
    QSet<QString> digests;
    for (const QVariant &appearance : appearances) {
        const QVariantMap values = appearance.toMap();
        const QString digest = values.value(kSha256).toString();
        // Only png appearances whose digest resolves to a path are protected.
        if (isPng(values) && !imagePath(digest).isEmpty())
            digests.insert(digest);
    }
    // The owner's set is replaced, and digests it no longer lists are pruned. Other owners,
    // profiles and games still keep them.
    const QSet<QString> previous = m_draftImages.value(owner);
    m_draftImages.insert(owner, digests);
    for (const QString &digest : previous) {
        if (!digests.contains(digest))
            pruneImages(digest);
    }
}

void CrosshairProfiles::releaseDraftImages(QObject *owner)
{
    const auto it = m_draftImages.find(owner);
    if (it == m_draftImages.end())
        return;
    const QSet<QString> digests = *it;
    // Erased before pruning so that the owner's own set no longer protects these files.
    m_draftImages.erase(it);
    for (const QString &digest : digests)
        pruneImages(digest);
}

// ---- Editing ------------------------------------------------------------------------------------

QString CrosshairProfiles::insert(QJsonObject profile, const QString &name)
{
    if (!crosshairNameValid(name)) {
        setError(tr("Enter a name of 1–80 characters."));
        return QString();
    }
    // Each new profile gets a fresh random UUID, without braces, as its id.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString storeError;
    if (!m_store.update(
            QLatin1String(kLibraryKey),
            [&](QJsonObject &document) { crosshairInsertProfile(document, id, profile, name); }, &storeError)) {
        setError(storeError);
        return QString();
    }
    bumpRevision();
    return id;
}

QString CrosshairProfiles::saveTemplate(const QVariantMap &values, const QString &name)
{
    if (values.value(kVisibility).toString() == QLatin1String("off")
        || values.value(kTemplateId).toString() == QLatin1String(kNoCrosshairId)) {
        setError(tr("No crosshair has no editable appearance."));
        return QString();
    }
    // The reduced record is what gets checked. A png record must also render now, meaning its file
    // exists and still decodes.
    const QVariantMap record = crosshairTemplate(values);
    if (!isValidAppearance(record) || (isPng(record) && renderImage(record, 1).isNull())) {
        setError(tr("Invalid crosshair appearance settings."));
        return QString();
    }
    return insert(QJsonObject::fromVariantMap(record), name);
}

QString CrosshairProfiles::duplicate(const QString &id, const QString &name)
{
    if (id == QLatin1String(kNoCrosshairId)) {
        setError(tr("No crosshair has no editable appearance."));
        return QString();
    }
    QVariantMap copy = profile(id);
    if (copy.isEmpty()) {
        setError(tr("Crosshair profile not found."));
        return QString();
    }
    // What the query adds about the source itself does not belong to the copy; its image does, so
    // both profiles then share one stored file.
    for (const char *key : {"id", "builtin", "available", "image"})
        copy.remove(QLatin1String(key));
    return insert(QJsonObject::fromVariantMap(copy), name);
}

bool CrosshairProfiles::edit(const QString &id, const QVariantMap &values)
{
    QVariantMap current = profile(id);
    if (current.isEmpty() || current.value(kBuiltin).toBool())
        return setError(tr("Duplicate a built-in profile before editing it."));
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Any key other than name or a style key rejects the whole edit before anything is
        // written.
        if (it.key() != QLatin1String("name") && !styleKeys.contains(it.key()))
            return setError(tr("Unknown crosshair setting."));
        current.insert(it.key(), it.value());
    }
    // The merged map is checked, but only the changed values are passed to the mutation. Changing
    // just the thickness still re-checks the stored name.
    if (!crosshairNameValid(current.value(QStringLiteral("name")).toString()) || !isValidAppearance(current))
        return setError(tr("Invalid crosshair appearance settings."));

    bool found = false;
    QString storeError;
    if (!m_store.update(
            QLatin1String(kLibraryKey),
            [&](QJsonObject &document) { crosshairEditProfile(document, id, values, found); }, &storeError))
        return setError(storeError);
    if (!found)
        return setError(tr("Crosshair profile not found."));
    bumpRevision();
    return true;
}

bool CrosshairProfiles::remove(const QString &id, bool confirmReferences)
{
    const QVariantMap current = profile(id);
    // Built-ins and unknown ids are refused alike.
    if (current.isEmpty() || current.value(kBuiltin).toBool())
        return setError(tr("This profile cannot be deleted."));
    bool blocked = false;
    QString storeError;
    if (!m_store.update(
            QLatin1String(kLibraryKey),
            [&](QJsonObject &document) { crosshairRemoveProfile(document, id, confirmReferences, blocked); },
            &storeError))
        return setError(storeError);
    // Blocked means the profile is still assigned and confirmReferences was false; nothing was
    // removed.
    if (blocked)
        return setError(tr("This template is in use. Confirm deletion; saved game appearances will be kept."));
    // The file stays while saved game records still name its digest.
    pruneImages(current.value(kSha256).toString());
    bumpRevision();
    return true;
}

bool CrosshairProfiles::assign(const QString &game, int player, const QString &id, const QString &visibility)
{
    // The profile's appearance is copied into a saved record; templateId remembers where it came
    // from.
    QVariantMap chosen = profile(id);
    if (chosen.isEmpty())
        return setError(tr("Crosshair profile not found."));
    chosen.insert(kTemplateId, id);
    chosen.insert(kPlayer, player);
    chosen.insert(kVisibility, visibility);
    return saveGame(game, {chosen});
}

bool CrosshairProfiles::saveGame(const QString &game, const QVariantList &players)
{
    // Game ids become part of player keys, hence the length limit and no "/".
    if (game.isEmpty() || game.size() > kMaxGameIdLength || game.contains(QLatin1Char('/')) || players.isEmpty()
        || players.size() > kMaxPlayers)
        return setError(tr("Invalid player or crosshair profile."));

    const QString invalid = tr("Invalid crosshair appearance settings.");
    QJsonObject entries;
    QSet<int> seen;
    for (const QVariant &element : players) {
        const QVariantMap values = element.toMap();
        bool ok = false;
        const int player = values.value(kPlayer).toInt(&ok);
        QString visibility = values.contains(kVisibility) ? values.value(kVisibility).toString()
                                                         : QStringLiteral("always");
        // The no-crosshair template always saves as "off".
        if (values.value(kTemplateId).toString() == QLatin1String(kNoCrosshairId))
            visibility = QStringLiteral("off");
        // An "off" entry stores the assignment defaults rather than the given values.
        QVariantMap record = crosshairTemplate(visibility == QLatin1String("off") ? crosshairAssignment() : values);
        // Any bad entry, including a repeated player number, fails the whole save before anything
        // is written.
        if (!ok || player < 1 || player > kMaxPlayers || seen.contains(player) || !isValidAppearance(record))
            return setError(invalid);
        if (visibility != QLatin1String("always") && visibility != QLatin1String("automatic")
            && visibility != QLatin1String("off"))
            return setError(invalid);
        // A png entry must render now, so a saved crosshair never points at a missing or broken
        // file.
        if (isPng(record) && renderImage(record, player).isNull())
            return setError(tr("The saved crosshair image is unavailable."));
        seen.insert(player);
        record.insert(kVisibility, visibility);
        entries.insert(crosshairPlayerKey(game, player), QJsonObject::fromVariantMap(record));
    }

    QJsonObject previousGames;
    QString storeError;
    if (!m_store.update(
            QLatin1String(kLibraryKey),
            [&](QJsonObject &document) { crosshairSaveGame(document, entries, previousGames); }, &storeError))
        return setError(storeError);
    // An image that only a replaced crosshair used goes with it.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        pruneImages(previousGames.value(it.key()).toObject().value(kSha256).toString());
    bumpRevision();
    return true;
}

} // namespace orvanel
