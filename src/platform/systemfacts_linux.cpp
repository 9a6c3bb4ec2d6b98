#include "systemfacts.h"

#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstring>

namespace orvanel::platform {
namespace {

// The brand string of the processor's extended CPUID leaves, as the processor reports it.
QString processorBrand()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0x80000000, eax, ebx, ecx, edx);
    if (eax < 0x80000004)
        return QString();
    char brand[48] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        __cpuid(0x80000002 + leaf, eax, ebx, ecx, edx);
        const unsigned int words[4] = {eax, ebx, ecx, edx};
        std::memcpy(brand + 16 * leaf, words, sizeof words);
    }
    return QString::fromLatin1(brand, qsizetype(strnlen(brand, sizeof brand))).trimmed();
#else
    return QString();
#endif
}

std::optional<quint64> physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::nullopt;
    return quint64(pages) * quint64(pageSize);
}

} // namespace

// The operating system's native version numbers and the graphics adapter list come from Windows
// interfaces with no counterpart here; those members are left out, as when the calls fail.
SystemFacts systemFacts()
{
    SystemFacts facts;
    facts.physicalMemoryBytes = physicalMemory();
    facts.processorModel = processorBrand();
    return facts;
}

} // namespace orvanel::platform
