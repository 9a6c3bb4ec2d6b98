#pragma once

#include "libraryentry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace orvanel {

// Which library entries form one family, and where the first entry of each game id is, built
// once per rebuild of the library. The family-wide roles (favourite, last played, search title)
// are asked for every row on every keystroke of a filter; without the index each would walk all
// entries, and a filter pass over the library would cost the square of its size.
class GameFamilyIndex
{
public:
    void rebuild(const QList<LibraryEntry> &entries);
    void clear();

    // The number of families (distinct family keys).
    int familyCount() const { return int(m_members.size()); }
    // The family of an entry; -1 for an index outside the entries.
    int familyOf(int entry) const;
    // The family with this key; -1 when none.
    int familyWithKey(const QString &key) const { return m_familyByKey.value(key, -1); }
    // The entries of a family in library order; the first one stands for the family.
    const QList<int> &members(int family) const;
    // The members of the entry's own family.
    const QList<int> &familyMembers(int entry) const { return members(familyOf(entry)); }
    // The first entry whose id equals the argument exactly; -1 when none.
    int firstWithId(const QString &gameId) const { return m_firstById.value(gameId, -1); }

private:
    QList<int> m_familyOfEntry;
    QList<QList<int>> m_members;
    QHash<QString, int> m_familyByKey;
    QHash<QString, int> m_firstById;
};

} // namespace orvanel
