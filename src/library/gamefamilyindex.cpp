/*
 * Builds, in one pass over the entries, family numbers in order of first appearance, each family's
 * member list, a key-to-family hash and each game id's first entry; look-ups outside the built
 * ranges give -1 or an empty list.
 */
#include "gamefamilyindex.h"

namespace orvanel {

void GameFamilyIndex::rebuild(const QList<LibraryEntry> &entries)
{
    clear();
    m_familyOfEntry.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QString key = orvanel::familyOf(entries[i]);
        auto family = m_familyByKey.find(key);
        if (family == m_familyByKey.end()) {
            family = m_familyByKey.insert(key, int(m_members.size()));
            m_members.append(QList<int>());
        }
        m_members[*family].append(i);
        m_familyOfEntry.append(*family);
        // Only the first entry with an id is kept, so a later entry with the same id never
        // replaces it.
        if (!m_firstById.contains(entries[i].game.id))
            m_firstById.insert(entries[i].game.id, i);
    }
}

void GameFamilyIndex::clear()
{
    m_familyOfEntry.clear();
    m_members.clear();
    m_familyByKey.clear();
    m_firstById.clear();
}

int GameFamilyIndex::familyOf(int entry) const
{
    return entry >= 0 && entry < m_familyOfEntry.size() ? m_familyOfEntry[entry] : -1;
}

const QList<int> &GameFamilyIndex::members(int family) const
{
    // A function-level static, so the reference returned for an unknown family stays valid after
    // the call.
    static const QList<int> none;
    return family >= 0 && family < m_members.size() ? m_members[family] : none;
}

} // namespace orvanel
