/*
 * Maps the overlay file shared with the core and carries out both ends of its event ring and its
 * slot handoff. open resolves the path, opens or creates the file, reserves the space written at
 * once, maps it and checks magic, version and size; every failure goes through close, which unmaps
 * and then closes the descriptor. push and pop move 24-byte records through the ring with
 * free-running 32-bit counters. The slot calls step a slot's state word through free, writing,
 * ready and reading. Each word of the mapping is reached through atomic_ref, never as plain
 * memory.
 */
#include "overlay_surface.h"

#include "host_path.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harlix {

// Records and words are copied in native byte order, so only a little-endian build reads the file
// as laid out.
static_assert(std::endian::native == std::endian::little, "the file's words are little-endian");

namespace {

namespace layout = overlay_layout;
namespace header = overlay_header;

constexpr std::size_t kMaxPathCharacters = 32'767;
constexpr std::uint32_t kInitialScaleMilli = 1000;
constexpr std::uint32_t kInitialStatisticsScaleMilli = 4000;
// 28 bytes: the state word and the six frame words.
constexpr std::size_t kSlotHeadBytes = layout::overlay_pixels_offset; // the seven words ahead of an overlay frame

std::uint32_t *word(unsigned char *view, std::size_t offset) noexcept
{
    return reinterpret_cast<std::uint32_t *>(view + offset);
}

// Moves a frame slot from one state to the next when it is in the first; the two sides of the file
// race for a slot only through this.
bool exchange_slot_state(unsigned char *view, std::size_t slot_offset, std::uint32_t from, std::uint32_t to) noexcept
{
    // On failure compare_exchange_strong writes the current state into the local copy of `from`,
    // so callers see only the bool.
    return std::atomic_ref<std::uint32_t>(*word(view, slot_offset))
        .compare_exchange_strong(from, to, std::memory_order_acq_rel, std::memory_order_acquire);
}

// A path the front end gave as UTF-8, made absolute; empty when it cannot be one.
std::string resolved_path(std::string_view path_utf8)
{
    try {
        return host_path::resolve(host_path::from_utf8(path_utf8)).native();
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

struct overlay_surface::handles {
    // -1 while closed; close and reserve test it.
    int fd = -1;
};

overlay_surface::overlay_surface()
    : m_handles(std::make_unique<handles>())
{
}

overlay_surface::~overlay_surface()
{
    close();
}

void overlay_surface::close()
{
    if (m_view) {
        ::munmap(m_view, layout::file_size);
        m_view = nullptr;
    }
    if (m_handles->fd >= 0) {
        ::close(m_handles->fd);
        m_handles->fd = -1;
    }
}

bool overlay_surface::open(std::string_view path_utf8, bool create)
{
    // Closing first means a refused open never leaves an earlier file open.
    close();
    if (path_utf8.empty())
        return false;
    const std::string path = resolved_path(path_utf8);
    if (path.empty())
        return false;

    // Non-blocking, so that a FIFO put in the file's place is refused below instead of waited on.
    const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT | O_EXCL : 0);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // Stored before the checks, so each later failure's close() releases it.
    m_handles->fd = fd;

    if (create) {
        // Sets the full length; the pages stay unallocated until posix_fallocate or a write.
        if (::ftruncate(fd, off_t(layout::file_size)) != 0) {
            close();
            return false;
        }
        // Only the pages the front end fills at once; overlay frames reserve their rows with
        // reserve() before they are written.
        const std::size_t slot1 = layout::overlay_slot(1);
        const std::size_t statistics = layout::statistics_slot(0);
        // Three ranges: bytes 0 to 12,380 (header, ring, the unused gap and slot 0's head), slot
        // 1's 28 head bytes, and both statistics slots, 6,292,352 bytes to the end.
        if (::posix_fallocate(fd, 0, off_t(layout::overlay_slot(0) + kSlotHeadBytes)) != 0
            || ::posix_fallocate(fd, off_t(slot1), off_t(kSlotHeadBytes)) != 0
            || ::posix_fallocate(fd, off_t(statistics), off_t(layout::file_size - statistics)) != 0) {
            close();
            return false;
        }
    }

    struct stat status {};
    // An existing path passes only as a regular file of exactly file_size bytes, so a directory,
    // FIFO or truncated file is refused before mapping.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || std::size_t(status.st_size) != layout::file_size) {
        close();
        return false;
    }
    void *mapping = ::mmap(nullptr, layout::file_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
        close();
        return false;
    }
    m_view = static_cast<unsigned char *>(mapping);

    if (create) {
        // overlay_slot_word::state is 0, so the first statistics entry zeroes that slot's state
        // word; each statistics slot's scale starts at 4000.
        for (const int slot : {0, 1}) {
            for (std::size_t offset = 0; offset < kSlotHeadBytes; offset += 4)
                store(layout::overlay_slot(slot) + offset, 0);
            const std::size_t statistics = layout::statistics_slot(slot);
            for (const std::size_t offset : {overlay_slot_word::state, statistics_panel_word::sequence,
                                             statistics_panel_word::width, statistics_panel_word::height,
                                             statistics_panel_word::mode, statistics_panel_word::corner})
                store(statistics + offset, 0);
            store(statistics + statistics_panel_word::scale_milli, kInitialStatisticsScaleMilli);
        }
        // Clears the ten header words from offset 16 up to the ring at 56.
        for (std::size_t offset = header::overlay_requested; offset < layout::ring_offset; offset += 4)
            store(offset, 0);
        store(header::scale_milli, kInitialScaleMilli);
        store(header::input_focus, 1);
        store(header::version, layout::version);
        // Size and heartbeat go together as one 64-bit value; the magic last, once the rest holds.
        std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t *>(m_view + header::size))
            .store(std::uint64_t(layout::file_size), std::memory_order_release);
        // A reader that loads the magic with acquire also sees every store above.
        store(header::magic, layout::magic);
    }

    // Runs for created and opened files alike; file_size fits in the 32-bit size word.
    if (load(header::magic) != layout::magic || load(header::version) != layout::version
        || load(header::size) != layout::file_size) {
        close();
        return false;
    }
    return true;
}

std::uint32_t overlay_surface::load(std::size_t offset) const noexcept
{
    return std::atomic_ref<std::uint32_t>(*word(m_view, offset)).load(std::memory_order_acquire);
}

void overlay_surface::store(std::size_t offset, std::uint32_t value) noexcept
{
    std::atomic_ref<std::uint32_t>(*word(m_view, offset)).store(value, std::memory_order_release);
}

bool overlay_surface::push(const overlay_event &event)
{
    if (!m_view)
        return false;
    const std::uint32_t written = load(header::event_write);
    const std::uint32_t read = load(header::event_read);
    // Unsigned subtraction gives the fill count across wraparound: written 3 and read 0xFFFFFFFE
    // give 5. At 512 the ring is full.
    if (std::uint32_t(written - read) >= layout::ring_capacity) {
        store(header::event_overflow, 1);
        return false;
    }
    overlay_event record = event;
    // The caller's generation is always replaced by the header's.
    record.generation = load(header::overlay_generation);
    std::uint32_t words[6];
    std::memcpy(words, &record, sizeof words);
    // ring_capacity is a power of two, so the mask is a modulo: written 513 gives index 1, byte 56
    // + 24 = 80.
    const std::size_t at = layout::ring_offset + (written & (layout::ring_capacity - 1)) * layout::event_size;
    for (std::size_t i = 0; i < 6; ++i)
        std::atomic_ref<std::uint32_t>(*word(m_view, at + 4 * i)).store(words[i], std::memory_order_relaxed);
    // The count moves only once the record is in place.
    store(header::event_write, written + 1);
    return true;
}

bool overlay_surface::pop(overlay_event &event)
{
    if (!m_view)
        return false;
    const std::uint32_t read = load(header::event_read);
    const std::uint32_t written = load(header::event_write);
    if (read == written)
        return false;
    // With read == written handled above, a gap over 512 means the counters are corrupt.
    if (std::uint32_t(written - read) > layout::ring_capacity) {
        store(header::overlay_requested, 0);
        return false;
    }
    const std::size_t at = layout::ring_offset + (read & (layout::ring_capacity - 1)) * layout::event_size;
    std::uint32_t words[6];
    for (std::size_t i = 0; i < 6; ++i)
        words[i] = std::atomic_ref<std::uint32_t>(*word(m_view, at + 4 * i)).load(std::memory_order_relaxed);
    std::memcpy(&event, words, sizeof words);
    // Advancing event_read hands the record's space back to push.
    store(header::event_read, read + 1);
    return true;
}

bool overlay_surface::claim_slot(std::size_t slot_offset) noexcept
{
    return exchange_slot_state(m_view, slot_offset, overlay_slot_word::free, overlay_slot_word::writing);
}

void overlay_surface::publish_slot(std::size_t slot_offset) noexcept
{
    // A plain release store: only the holder of a writing slot may call it, after its pixels are
    // written.
    store(slot_offset + overlay_slot_word::state, overlay_slot_word::ready);
}

bool overlay_surface::take_slot(std::size_t slot_offset) noexcept
{
    return exchange_slot_state(m_view, slot_offset, overlay_slot_word::ready, overlay_slot_word::reading);
}

void overlay_surface::release_slot(std::size_t slot_offset) noexcept
{
    store(slot_offset + overlay_slot_word::state, overlay_slot_word::free);
}

bool overlay_surface::reserve(std::size_t offset, std::size_t length) noexcept
{
    // Compared as length > file_size - offset, so offset + length cannot overflow.
    if (m_handles->fd < 0 || offset > layout::file_size || length > layout::file_size - offset)
        return false;
    // A zero length succeeds with no system call.
    return length == 0 || ::posix_fallocate(m_handles->fd, off_t(offset), off_t(length)) == 0;
}

std::string overlay_surface_path()
{
    const char *value = std::getenv("ORVANEL_OVERLAY_FILE");
    if (!value || !*value)
        return {};
    const std::string_view text(value);
    if (!host_path::is_valid_utf8(text))
        return {};
    // The limit is in UTF-16 units, as the variable's Windows form counts them.
    std::size_t units = 0;
    for (const unsigned char byte : text) {
        // Continuation bytes (10xxxxxx) are skipped; four-byte lead bytes (0xF0 and up) need a
        // surrogate pair, two units. The UTF-8 check above makes this count exact.
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    if (units > kMaxPathCharacters)
        return {};
    return std::string(text);
}

} // namespace harlix
