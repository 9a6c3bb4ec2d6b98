/*
 * Finds and removes what a draft binds to one player group. `groupActions` turns group names into
 * the set of action ids whose "group" string is one of them. `hasGroupBindings` uses that set to
 * look through the bindings, the draft's "aims" (matched by either axis action) and its
 * "positions" (matched by "action"). `clearPlayerBindings` runs the same test first and then
 * rewrites each of those arrays without the matching entries, so the draft only changes when
 * something is actually removed.
 */
#include "playergroupbindings.h"

#include "inputcatalogsections.h"

#include <QSet>

namespace orvanel::inputedits {
namespace {

// Only string values can match; a missing, numeric or null key never counts as belonging to the
// set.
bool inSet(const QSet<QString> &set, const QJsonObject &entry, const char *key)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    return value.isString() && set.contains(value.toString());
}

// An aim belongs to the group as soon as either of its two axis actions does, so an aim mixing two
// groups is cleared with either one.
bool aimBelongs(const QSet<QString> &set, const QJsonObject &aim)
{
    return inSet(set, aim, "xAction") || inSet(set, aim, "yAction");
}

// `array` without the entries `belongs` picks.
template<typename Predicate>
QJsonArray without(const QJsonArray &array, Predicate belongs)
{
    // Keeps the order of the surviving entries. A non-object entry reaches `belongs` as an empty
    // object, which the predicates used here never match, so it is kept.
    QJsonArray kept;
    for (const QJsonValue &entry : array) {
        if (!belongs(entry.toObject()))
            kept.append(entry);
    }
    return kept;
}

} // namespace

QSet<QString> groupActions(const QJsonArray &actions, const QStringList &groups)
{
    QSet<QString> ids;
    for (const QJsonValue &entry : actions) {
        const QJsonObject action = entry.toObject();
        const QJsonValue group = action.value(QLatin1String("group"));
        if (group.isString() && groups.contains(group.toString()))
            ids.insert(action.value(QLatin1String("id")).toString());
    }
    return ids;
}

bool hasGroupBindings(const InputBindingDocument &document, const QString &group)
{
    const QSet<QString> set = groupActions(document.actions, {group});
    for (const QJsonValue &entry : document.bindings()) {
        if (inSet(set, entry.toObject(), "action"))
            return true;
    }
    for (const QJsonValue &entry : document.draft.value(QLatin1String("aims")).toArray()) {
        if (aimBelongs(set, entry.toObject()))
            return true;
    }
    for (const QJsonValue &entry : document.draft.value(QLatin1String("positions")).toArray()) {
        if (inSet(set, entry.toObject(), "action"))
            return true;
    }
    return false;
}

bool clearPlayerBindings(InputBindingDocument &document, const QString &group)
{
    // Non-player ids and groups with nothing bound return false before any rewrite, so the caller
    // can tell that the draft stayed as it was.
    if (!inputsections::isPlayerId(group) || !hasGroupBindings(document, group))
        return false;
    const QSet<QString> set = groupActions(document.actions, {group});
    QJsonObject &draft = document.draft;
    // "bindings" is always written back, even when no binding matched and only aims or positions
    // were cleared.
    draft.insert(QLatin1String("bindings"), without(document.bindings(), [&](const QJsonObject &binding) {
                     return inSet(set, binding, "action");
                 }));
    // Older profiles have no "positions" or "aims"; clearing must not add them.
    if (draft.contains(QLatin1String("positions"))) {
        draft.insert(QLatin1String("positions"),
                     without(draft.value(QLatin1String("positions")).toArray(),
                             [&](const QJsonObject &entry) { return inSet(set, entry, "action"); }));
    }
    if (draft.contains(QLatin1String("aims"))) {
        draft.insert(QLatin1String("aims"), without(draft.value(QLatin1String("aims")).toArray(),
                                                    [&](const QJsonObject &aim) { return aimBelongs(set, aim); }));
    }
    return true;
}

} // namespace orvanel::inputedits
