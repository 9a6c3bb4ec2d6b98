/*
 * Copies default bindings of one backend from document.defaults into document.draft, and removes
 * window-backend bindings, working directly on the JSON arrays. usesBackend answers whether the
 * defaults bind an action through a role of a backend. bindBackend copies the last such binding,
 * reusing or creating a matching draft role. restoreWindowMouse drops a player's aim and either
 * rebinds its x and y actions through the window backend or strips their bindings.
 * clearSystemPointers removes window-backend bindings and aims for whole player groups. New arrays
 * are built first and written at the end, or a saved draft is restored, so a false return leaves
 * the draft unchanged.
 */
#include "backendbindings.h"

#include "inputcatalogsections.h"
#include "inputtexts.h"
#include "playergroupbindings.h"

#include <QSet>

namespace orvanel::inputedits {
namespace {

// Limits on the resulting arrays; bindBackend refuses a copy that would exceed either one.
constexpr qsizetype kMaxRoles = 64;
constexpr qsizetype kMaxBindings = 512;
const QLatin1String kWindowBackend("viper-window");

QJsonValue field(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key));
}

// The catalogue kind of the last action with this id, or -1.
int lastActionKind(const QJsonArray &actions, const QString &action)
{
    // The scan keeps going, so a later entry with the same id wins. In bindBackend, kind 3 marks a
    // coordinate.
    int kind = -1;
    for (const QJsonValue &entry : actions) {
        const QJsonObject object = entry.toObject();
        if (field(object, "id") == QJsonValue(action))
            kind = field(object, "kind").toInt();
    }
    return kind;
}

QJsonArray withoutBindingsOf(const QJsonArray &bindings, const QString &action)
{
    QJsonArray kept;
    for (const QJsonValue &entry : bindings) {
        // Entries without an action field, or with a different action, are kept in order.
        if (field(entry.toObject(), "action") != QJsonValue(action))
            kept.append(entry);
    }
    return kept;
}

} // namespace

bool usesBackend(const InputBindingDocument &document, const QString &action, const QString &backend)
{
    // Returns true as soon as one default binding of the action names a default role whose backend
    // matches.
    const QJsonArray roles = document.defaults.value(QLatin1String("roles")).toArray();
    for (const QJsonValue &entry : document.defaults.value(QLatin1String("bindings")).toArray()) {
        const QJsonObject binding = entry.toObject();
        if (field(binding, "action") != QJsonValue(action))
            continue;
        for (const QJsonValue &roleEntry : roles) {
            const QJsonObject role = roleEntry.toObject();
            if (field(role, "id") == field(binding, "role") && field(role, "backend") == QJsonValue(backend))
                return true;
        }
    }
    return false;
}

bool bindBackend(InputBindingDocument &document, const QString &action, const QString &backend)
{
    // Without a default to copy there is nothing to bind, and the draft is untouched.
    if (!usesBackend(document, action, backend))
        return false;

    // The last default binding of the action through a role of the backend, with that role.
    QJsonObject sourceBinding;
    QJsonObject sourceRole;
    const QJsonArray defaultRoles = document.defaults.value(QLatin1String("roles")).toArray();
    // There is no break, so the last matching binding and role pair across both loops is kept.
    for (const QJsonValue &entry : document.defaults.value(QLatin1String("bindings")).toArray()) {
        const QJsonObject binding = entry.toObject();
        if (field(binding, "action") != QJsonValue(action))
            continue;
        for (const QJsonValue &roleEntry : defaultRoles) {
            const QJsonObject role = roleEntry.toObject();
            if (field(role, "id") == field(binding, "role") && field(role, "backend") == QJsonValue(backend)) {
                sourceBinding = binding;
                sourceRole = role;
            }
        }
    }

    QJsonArray roles = document.draft.value(QLatin1String("roles")).toArray();
    QSet<QString> usedIds;
    QJsonValue targetRole(QJsonValue::Undefined);
    // A draft role is reused when it selects the same device by backend, key and kind and is
    // neither aggregate nor manual; the last such role wins. Every id is collected so that a new
    // role avoids clashes.
    for (const QJsonValue &entry : roles) {
        const QJsonObject role = entry.toObject();
        usedIds.insert(field(role, "id").toString());
        if (field(role, "backend") == field(sourceRole, "backend") && field(role, "key") == field(sourceRole, "key")
            && field(role, "kind") == field(sourceRole, "kind") && !field(role, "aggregate").toBool()
            && !field(role, "manual").toBool()) {
            targetRole = field(role, "id");
        }
    }
    if (targetRole.isUndefined()) {
        // The default role's id, or that id with 1, 2, 3... when the draft uses it already.
        const QString base = field(sourceRole, "id").toString();
        // For example, base "mouse" with "mouse" and "mouse1" taken: n=1 gives mouse1, which is
        // used, and n=2 gives mouse2, which is free.
        QString id = base;
        for (int n = 1; usedIds.contains(id); ++n)
            id = base + QString::number(n);
        QJsonObject role = sourceRole;
        role.insert(QLatin1String("id"), id);
        roles.append(role);
        targetRole = id;
    }

    // The copied default keeps its element and response fields; only its role is pointed at the
    // draft's role.
    QJsonObject binding = sourceBinding;
    binding.insert(QLatin1String("role"), targetRole);
    const QJsonArray current = document.draft.value(QLatin1String("bindings")).toArray();
    // If an identical binding is already in the draft, the call counts as success without writing
    // anything, not even a newly added role.
    if (current.contains(binding))
        return true;

    // A coordinate has one source: the default binding replaces every other binding of it. Other
    // actions keep their bindings through other backends (keyboard, controllers).
    const bool coordinate = lastActionKind(document.actions, action) == 3;
    QSet<QString> backendRoles;
    // The backend's roles include the one just reused or added, as well as any other draft role of
    // that backend.
    for (const QJsonValue &entry : roles) {
        const QJsonObject role = entry.toObject();
        if (field(role, "backend") == QJsonValue(backend))
            backendRoles.insert(field(role, "id").toString());
    }
    QJsonArray bindings;
    for (const QJsonValue &entry : current) {
        const QJsonObject existing = entry.toObject();
        const QJsonValue role = field(existing, "role");
        // A non-coordinate action loses only its bindings through this backend's roles. A binding
        // without a string role is kept.
        const bool replaced = field(existing, "action") == QJsonValue(action)
            && (coordinate || (role.isString() && backendRoles.contains(role.toString())));
        if (!replaced)
            bindings.append(entry);
    }
    bindings.append(binding);
    // The limits are checked after building, so they apply to the result. On refusal neither array
    // is written.
    if (bindings.size() > kMaxBindings || roles.size() > kMaxRoles)
        return false;
    document.draft.insert(QLatin1String("roles"), roles);
    document.draft.insert(QLatin1String("bindings"), bindings);
    return true;
}

bool restoreWindowMouse(InputBindingDocument &document, const QString &xAction, const QString &yAction,
                        QString &message)
{
    // The draft is saved so that a failed rebind of the y action also undoes the x action's
    // changes and the aims edit.
    const QJsonObject before = document.draft;
    QJsonArray aims;
    for (const QJsonValue &entry : document.draft.value(QLatin1String("aims")).toArray()) {
        const QJsonObject aim = entry.toObject();
        // An aim is dropped when either its x or its y action matches; aims of other actions stay.
        if (field(aim, "xAction") != QJsonValue(xAction) && field(aim, "yAction") != QJsonValue(yAction))
            aims.append(entry);
    }
    // Profiles up to version 5 have no aims; the field is neither written nor added there.
    if (document.draft.value(QLatin1String("version")).toDouble() > 5)
        document.draft.insert(QLatin1String("aims"), aims);

    // Each action either gets its window-backend default back or, when there is none, loses all
    // its bindings in the draft.
    for (const QString &action : {xAction, yAction}) {
        if (usesBackend(document, action, kWindowBackend)) {
            if (!bindBackend(document, action, kWindowBackend)) {
                document.draft = before;
                message = inputtexts::translated(
                    QT_TRANSLATE_NOOP("Orvanel", "Cannot restore default window mouse binding"));
                return false;
            }
        } else {
            document.draft.insert(QLatin1String("bindings"),
                                  withoutBindingsOf(document.draft.value(QLatin1String("bindings")).toArray(), action));
        }
    }
    message = QString();
    return true;
}

bool clearSystemPointers(InputBindingDocument &document, const QStringList &groups)
{
    // An empty list, or any group that isPlayerId rejects, refuses the whole call without changes.
    if (groups.isEmpty())
        return false;
    for (const QString &group : groups) {
        if (!inputsections::isPlayerId(group))
            return false;
    }
    const QSet<QString> actions = groupActions(document.actions, groups);
    QSet<QString> windowRoles;
    for (const QJsonValue &entry : document.draft.value(QLatin1String("roles")).toArray()) {
        const QJsonObject role = entry.toObject();
        if (field(role, "backend") == QJsonValue(kWindowBackend))
            windowRoles.insert(field(role, "id").toString());
    }
    // A non-string value never counts as a member.
    const auto named = [](const QSet<QString> &set, const QJsonValue &value) {
        return value.isString() && set.contains(value.toString());
    };

    bool removed = false;
    QJsonArray bindings;
    for (const QJsonValue &entry : document.draft.value(QLatin1String("bindings")).toArray()) {
        const QJsonObject binding = entry.toObject();
        if (named(actions, field(binding, "action")) && named(windowRoles, field(binding, "role")))
            removed = true;
        else
            bindings.append(entry);
    }
    // Remembered so that a draft without an aims field does not gain an empty one.
    const bool hasAims = document.draft.contains(QLatin1String("aims"));
    QJsonArray aims;
    for (const QJsonValue &entry : document.draft.value(QLatin1String("aims")).toArray()) {
        const QJsonObject aim = entry.toObject();
        if (named(windowRoles, field(aim, "role"))
            && (named(actions, field(aim, "xAction")) || named(actions, field(aim, "yAction")))) {
            removed = true;
        } else {
            aims.append(entry);
        }
    }
    // When nothing matched, the result is false and the draft is not rewritten.
    if (!removed)
        return false;
    document.draft.insert(QLatin1String("bindings"), bindings);
    if (hasAims)
        document.draft.insert(QLatin1String("aims"), aims);
    return true;
}

} // namespace orvanel::inputedits
