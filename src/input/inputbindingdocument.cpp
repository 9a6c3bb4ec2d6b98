/*
 * Holds and edits the JSON documents of one game's input bindings. parse checks the profile,
 * action catalogue and defaults together, and only when every check passes does it keep them, so a
 * failed load leaves the earlier state in place. Edits change `draft` while `saved` and `defaults`
 * stay fixed. Most edits are forwarded to the inputedits functions with the document itself;
 * tuneBinding and checkCompatible are done here. parseProfile later replaces only `saved`, after
 * checking it against the current actions and game.
 */
#include "inputbindingdocument.h"

#include "aimconfiguration.h"
#include "backendbindings.h"
#include "bindingedits.h"
#include "inputcatalogsections.h"
#include "inputdocumentjson.h"
#include "inputtexts.h"
#include "input_profile_codec.h"
#include "lightgunplayeractions.h"
#include "playergroupbindings.h"
#include "positionconfiguration.h"

#include <QJsonDocument>
#include <QSet>

#include <exception>
#include <limits>

namespace orvanel {
namespace {

using inputtexts::fail;

// A catalogue with more than 128 actions, or with none, is refused as an invalid document.
constexpr qsizetype kMaxActions = 128;

// QT_TRANSLATE_NOOP only marks these texts for translation; the untranslated text is what gets
// passed on here.
const char *const kInvalidDocument = QT_TRANSLATE_NOOP("Orvanel", "Invalid or unsupported input document");
const char *const kInvalidProfile =
    QT_TRANSLATE_NOOP("Orvanel", "Unsupported or incomplete input profile; existing draft retained");

// Runs the strict decoder over a profile text as received; its message is the refusal.
bool decodes(const QByteArray &text, const std::vector<harlix::catalog_action> &catalog, QString &error)
{
    try {
        // The decoded profile is thrown away. Only whether decoding throws matters, and the
        // exception's text becomes the refusal.
        harlix::decode_input_profile(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                     catalog);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

QJsonArray arrayOf(const QJsonObject &profile, const char *key)
{
    return profile.value(QLatin1String(key)).toArray();
}

// Action id to kind, for comparing the controls of two regional variants.
QHash<QString, int> controlsOf(const QJsonArray &actions)
{
    // For a repeated action id, the later entry overwrites the earlier. A kind that is not a whole
    // number within int range counts as 0.
    QHash<QString, int> controls;
    for (const QJsonValue &entry : actions) {
        const QJsonObject action = entry.toObject();
        const QJsonValue kind = action.value(QLatin1String("kind"));
        controls.insert(action.value(QLatin1String("id")).toString(),
                        inputjson::isWholeNumberUpTo(kind, std::numeric_limits<int>::max()) ? kind.toInt() : 0);
    }
    return controls;
}

} // namespace

bool InputBindingDocument::parse(const QByteArray &profileText, const QByteArray &catalogText,
                                 const QByteArray &defaultsText, QString &error)
{
    QJsonObject profile;
    QJsonObject catalog;
    QJsonObject defaultProfile;
    // All three texts must be JSON objects. Any one of them failing gives the same text.
    if (!inputjson::parseJsonObject(profileText, profile) || !inputjson::parseJsonObject(catalogText, catalog)
        || !inputjson::parseJsonObject(defaultsText, defaultProfile)) {
        return fail(error, kInvalidDocument);
    }
    // The catalogue version must be exactly the JSON number 1.
    if (catalog.value(QLatin1String("version")) != QJsonValue(1))
        return fail(error, kInvalidDocument);
    const QJsonValue actionsValue = catalog.value(QLatin1String("actions"));
    const QJsonArray catalogActions = actionsValue.toArray();
    // toArray gives an empty array for a non-array value. The explicit isArray check keeps a
    // missing "actions" from reading as an empty list.
    if (!actionsValue.isArray() || catalogActions.isEmpty() || catalogActions.size() > kMaxActions)
        return fail(error, kInvalidDocument);

    QSet<QString> actionIds;
    for (const QJsonValue &entry : catalogActions) {
        const QJsonObject action = entry.toObject();
        const QJsonValue id = action.value(QLatin1String("id"));
        // Each id must be a non-empty string seen only once, with a kind that is a whole number up
        // to 4. Two actions both named "fire" are refused.
        if (!id.isString() || id.toString().isEmpty() || actionIds.contains(id.toString())
            || !inputjson::isWholeNumberUpTo(action.value(QLatin1String("kind")), 4)) {
            return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid input action catalog"));
        }
        actionIds.insert(id.toString());
    }

    QJsonObject presentationSection;
    // checkPresentation writes its own refusal text into `error`.
    if (!inputsections::checkPresentation(catalog, actionIds, presentationSection, error))
        return false;
    if (!inputjson::checkProfileObject(profile, actionIds) || !inputjson::checkProfileObject(defaultProfile, actionIds))
        return fail(error, kInvalidProfile);
    // The game values are compared as JSON values, so a profile and defaults for different games
    // are refused.
    if (defaultProfile.value(QLatin1String("game")) != profile.value(QLatin1String("game")))
        return fail(error, kInvalidProfile);

    // The records are built once from the checked actions. They serve both strict decodes and the
    // aim and position checks. A missing version reads as 0 and skips the strict decode.
    const std::vector<harlix::catalog_action> catalogRecords = inputjson::catalogActions(catalogActions);
    // Aims, displays and positions are checked by the strict decoder only.
    if (profile.value(QLatin1String("version")).toInt() > 5 && !decodes(profileText, catalogRecords, error))
        return false;
    if (defaultProfile.value(QLatin1String("version")).toInt() > 5 && !decodes(defaultsText, catalogRecords, error))
        return false;

    QJsonObject aimSection;
    QJsonObject positionSection;
    if (!inputsections::checkAim(catalog, catalogRecords, aimSection, error)
        || !inputsections::checkPosition(catalog, catalogRecords, positionSection, error)) {
        return false;
    }

    // Every member is assigned only here, after all checks have passed. `draft` and `saved` start
    // equal, so a fresh load is not dirty.
    position = positionSection;
    aim = aimSection;
    draft = profile;
    saved = profile;
    defaults = defaultProfile;
    presentation = presentationSection;
    actions = catalogActions;
    error.clear();
    return true;
}

bool InputBindingDocument::parseProfile(const QByteArray &profileText)
{
    QJsonObject profile;
    if (!inputjson::parseJsonObject(profileText, profile))
        return false;
    // The game must equal the draft's, so a profile of another game is refused before the action
    // check.
    if (profile.value(QLatin1String("game")) != draft.value(QLatin1String("game")))
        return false;
    QSet<QString> actionIds;
    // The ids come from the actions already accepted by parse.
    for (const QJsonValue &entry : actions)
        actionIds.insert(entry.toObject().value(QLatin1String("id")).toString());
    if (!inputjson::checkProfileObject(profile, actionIds))
        return false;
    // Only `saved` changes. The draft the user edits is kept as it was.
    saved = profile;
    return true;
}

QJsonArray InputBindingDocument::roles() const
{
    return arrayOf(draft, "roles");
}

QJsonArray InputBindingDocument::bindings() const
{
    return arrayOf(draft, "bindings");
}

QJsonArray InputBindingDocument::aims() const
{
    return arrayOf(draft, "aims");
}

QByteArray InputBindingDocument::toJson() const
{
    return QJsonDocument(draft).toJson(QJsonDocument::Compact);
}

bool InputBindingDocument::bindInput(const QString &action, int index, const protocol::InputDevice &device,
                                     const protocol::InputElement &element, float liveDirection,
                                     bool manualAssignment, const RoleAssignments &roleAssignments,
                                     QString &assignedRole, QString &error, float outputDirection)
{
    return inputedits::bindInput(*this, action, index, device, element, liveDirection, manualAssignment,
                                 roleAssignments, assignedRole, error, outputDirection);
}

bool InputBindingDocument::bindKey(const QString &action, int index, unsigned usage, float outputDirection)
{
    return inputedits::bindKey(*this, action, index, usage, outputDirection);
}

bool InputBindingDocument::appendKey(const QString &action, unsigned usage)
{
    // Index -1 here is the same call the session's addKey makes through bindKey.
    return inputedits::bindKey(*this, action, -1, usage, 1.0f);
}

bool InputBindingDocument::setKeyUsage(int index, unsigned usage)
{
    return inputedits::setKeyUsage(*this, index, usage);
}

bool InputBindingDocument::removeBinding(int index)
{
    return inputedits::removeBinding(*this, index);
}

bool InputBindingDocument::tuneBinding(int index, const QJsonObject &changes, QString &error)
{
    QJsonArray bindingList = bindings();
    // An out-of-range index is refused without setting `error`.
    if (index < 0 || index >= bindingList.size())
        return false;
    static const QSet<QString> tunable{QStringLiteral("deadzone"), QStringLiteral("scale"),
                                       QStringLiteral("calibration"), QStringLiteral("output"),
                                       QStringLiteral("press"), QStringLiteral("release")};
    QJsonObject binding = bindingList.at(index).toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // One key outside the tunable set refuses the whole change. The keys inserted before it
        // were put only into the local copy. For example, {deadzone: 0.1, foo: 1} returns false
        // and leaves the draft unchanged.
        if (!tunable.contains(it.key()))
            return false;
        binding.insert(it.key(), it.value());
    }
    bindingList.replace(index, binding);
    QJsonObject changed = draft;
    changed.insert(QLatin1String("bindings"), bindingList);
    // The changed draft is accepted only as a whole valid profile; the record itself is dropped.
    try {
        inputjson::decodeProfile(changed, inputjson::catalogActions(actions));
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    // The draft is replaced only after the whole changed profile decodes. On a throw, the draft
    // stays as it was and `error` holds the decoder's text.
    draft = changed;
    error.clear();
    return true;
}

bool InputBindingDocument::setAimConfiguration(const QString &xAction, const QString &yAction,
                                               const protocol::InputDevice &device, const QJsonObject &values,
                                               bool duplicateDevice, const RoleAssignments &manualAssignments,
                                               QString &manualRole, QString &error)
{
    return inputedits::setAimConfiguration(*this, xAction, yAction, device, values, duplicateDevice,
                                           manualAssignments, manualRole, error);
}

QList<int> InputBindingDocument::defaultPointerButtons(const QString &xAction, const QString &yAction) const
{
    return inputedits::defaultPointerButtons(*this, xAction, yAction);
}

QList<int> InputBindingDocument::triggerBinding(const QString &playerId) const
{
    return inputedits::triggerBinding(*this, playerId);
}

bool InputBindingDocument::setPositionConfiguration(const QJsonObject &group, const protocol::InputDevice &device,
                                                    const QJsonObject &values, bool duplicateDevice,
                                                    const RoleAssignments &roleAssignments, QString &manualRole,
                                                    QString &error)
{
    return inputedits::setPositionConfiguration(*this, group, device, values, duplicateDevice, roleAssignments,
                                                manualRole, error);
}

bool InputBindingDocument::resetPosition(const QJsonObject &group)
{
    return inputedits::resetPosition(*this, group);
}

bool InputBindingDocument::hasGroupBindings(const QString &group) const
{
    return inputedits::hasGroupBindings(*this, group);
}

bool InputBindingDocument::clearPlayerBindings(const QString &group)
{
    return inputedits::clearPlayerBindings(*this, group);
}

bool InputBindingDocument::usesBackend(const QString &action, const QString &backend) const
{
    return inputedits::usesBackend(*this, action, backend);
}

bool InputBindingDocument::bindBackend(const QString &action, const QString &backend)
{
    return inputedits::bindBackend(*this, action, backend);
}

bool InputBindingDocument::restoreWindowMouse(const QString &xAction, const QString &yAction, QString &message)
{
    return inputedits::restoreWindowMouse(*this, xAction, yAction, message);
}

bool InputBindingDocument::clearSystemPointers(const QStringList &groups)
{
    return inputedits::clearSystemPointers(*this, groups);
}

bool InputBindingDocument::checkCompatible(const QByteArray &sourceProfile, const QJsonArray &sourceActions,
                                           QString &message)
{
    // The reasons stay as written: the regional result tells them apart by their text and
    // translates them itself.
    if (controlsOf(actions) != controlsOf(sourceActions)) {
        message = QStringLiteral("Different cabinet controls");
        return false;
    }
    QJsonObject profile;
    inputjson::parseJsonObject(sourceProfile, profile); // unreadable text leaves it empty
    const QJsonValue version = profile.value(QLatin1String("version"));
    // The version must be a whole number from 2 to 7. A version of 1 or 8 gives "Different input
    // profile format".
    if (!inputjson::isWholeNumberUpTo(version, 7) || version.toDouble() < 2) {
        message = QStringLiteral("Different input profile format");
        return false;
    }
    // The source's game is replaced with this draft's game, so the same-game check in parse
    // compares against this document's defaults and does not refuse the import on that alone.
    profile.insert(QLatin1String("game"), draft.value(QLatin1String("game")));

    // A version-1 catalogue is rebuilt from this document's actions and sections, leaving out
    // empty sections. This way the source profile is checked against this game's catalogue.
    QJsonObject catalog{{QLatin1String("version"), 1}, {QLatin1String("actions"), actions}};
    if (!presentation.isEmpty())
        catalog.insert(QLatin1String("presentation"), presentation);
    if (!aim.isEmpty())
        catalog.insert(QLatin1String("aim"), aim);
    if (!position.isEmpty())
        catalog.insert(QLatin1String("position"), position);

    // A separate document runs the full parse, so a failure changes nothing here and `message`
    // carries parse's refusal.
    InputBindingDocument check;
    if (!check.parse(QJsonDocument(profile).toJson(QJsonDocument::Compact),
                     QJsonDocument(catalog).toJson(QJsonDocument::Compact),
                     QJsonDocument(defaults).toJson(QJsonDocument::Compact), message)) {
        return false;
    }
    // Only the draft takes the source profile. `saved` stays, so dirty shows the import until it
    // is saved.
    draft = profile;
    return true;
}

} // namespace orvanel
