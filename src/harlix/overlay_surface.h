#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The overlay shared-memory file: the one channel between the front end and a running core for
// everything drawn over the game. The front end creates the file for every launch of a core and
// hands its path to the core, which maps the same file. Both sides keep to the fixed layout below
// (little-endian words at naturally aligned offsets) and hand words over with acquire/release
// atomics, never as plain memory: the two programs share it without locks.
//
//   offset       size        content
//   0            56          header (the word offsets in overlay_header)
//   56           12,288      event ring: 512 records of 24 bytes, core to front end
//   12,344       8           unused
//   12,352       58,982,464  overlay slot 0 (then slot 1): frames from the front end
//   117,977,280  3,146,176   statistics slot 0 (then slot 1): panels from the front end
//   124,269,632              end of file
namespace harlix {

namespace overlay_layout {
inline constexpr std::uint32_t magic = 0x4F564631; // "1FVO" in file order
inline constexpr std::uint32_t version = 2;
inline constexpr std::size_t file_size = 124'269'632;
inline constexpr std::size_t ring_offset = 56;
inline constexpr std::size_t ring_capacity = 512;
inline constexpr std::size_t event_size = 24;
inline constexpr std::size_t overlay_slot_offset = 12'352;
inline constexpr std::size_t overlay_slot_size = 58'982'464;
inline constexpr std::size_t overlay_pixels_offset = 28; // within a slot
inline constexpr std::size_t overlay_pixel_capacity = 58'982'400;
inline constexpr std::size_t statistics_slot_offset = 117'977'280;
inline constexpr std::size_t statistics_slot_size = 3'146'176;
inline constexpr std::size_t statistics_title_offset = 28; // within a slot, 384 bytes
inline constexpr std::size_t statistics_title_capacity = 384;
inline constexpr std::size_t statistics_pixels_offset = 412;
inline constexpr std::size_t statistics_pixel_capacity = 3'145'728;

constexpr std::size_t overlay_slot(int index) { return overlay_slot_offset + std::size_t(index) * overlay_slot_size; }
constexpr std::size_t statistics_slot(int index)
{
    return statistics_slot_offset + std::size_t(index) * statistics_slot_size;
}
static_assert(statistics_slot(2) == file_size);
} // namespace overlay_layout

// Byte offsets of the header words.
namespace overlay_header {
inline constexpr std::size_t magic = 0;
inline constexpr std::size_t version = 4;
inline constexpr std::size_t size = 8;
inline constexpr std::size_t heartbeat_ms = 12;        // front end: millisecond tick, every overlay tick
inline constexpr std::size_t overlay_requested = 16;   // core sets, front end clears
inline constexpr std::size_t overlay_generation = 20;  // core: number of the current overlay opening
inline constexpr std::size_t surface_width = 24;
inline constexpr std::size_t surface_height = 28;
inline constexpr std::size_t scale_milli = 32;
inline constexpr std::size_t input_focus = 36;
inline constexpr std::size_t event_write = 40;         // producer (core)
inline constexpr std::size_t event_read = 44;          // consumer (front end)
inline constexpr std::size_t event_overflow = 48;
inline constexpr std::size_t close_serial = 52;
} // namespace overlay_header

// Word offsets within an image slot; the first word of both kinds is its state.
namespace overlay_slot_word {
inline constexpr std::size_t state = 0;
inline constexpr std::uint32_t free = 0;
inline constexpr std::uint32_t writing = 1; // the front end fills it
inline constexpr std::uint32_t ready = 2;   // a complete image waits for the core
inline constexpr std::uint32_t reading = 3; // the core copies it out
} // namespace overlay_slot_word

// Word offsets within an overlay slot, after its state word; the frame's pixels follow them.
namespace overlay_frame_word {
inline constexpr std::size_t generation = 4;   // the overlay opening the frame was drawn for
inline constexpr std::size_t width = 8;        // of the image, in pixels
inline constexpr std::size_t height = 12;
inline constexpr std::size_t frame_number = 16;
inline constexpr std::size_t content_width = 20; // of the panel within the image
inline constexpr std::size_t content_height = 24;
static_assert(content_height + 4 == overlay_layout::overlay_pixels_offset);
} // namespace overlay_frame_word

// Word offsets within a statistics slot, after its state word; the title and pixels follow them.
namespace statistics_panel_word {
inline constexpr std::size_t sequence = 4;
inline constexpr std::size_t width = 8;
inline constexpr std::size_t height = 12;
inline constexpr std::size_t scale_milli = 16;
inline constexpr std::size_t mode = 20;
inline constexpr std::size_t corner = 24;
static_assert(corner + 4 == overlay_layout::statistics_title_offset);
} // namespace statistics_panel_word

// One record of the event ring, as it lies in the file.
struct overlay_event {
    std::uint32_t kind = 0;  // 1 pointer move, 2 pointer button, 3 wheel, 4 key
    std::uint32_t code = 0;  // button (0 left, 1 right, 2 middle) or HID keyboard usage
    std::int32_t x = 0;      // pointer position, or wheel angle deltas
    std::int32_t y = 0;
    std::uint32_t flags = 0; // bit 0 pressed, 1 double click, 2 auto-repeat, 8..11 modifiers
    std::uint32_t generation = 0; // stamped by push from the header's overlay_generation

    friend bool operator==(const overlay_event &, const overlay_event &) = default;
};
static_assert(sizeof(overlay_event) == overlay_layout::event_size);

// The mapped file of one launch. Every failure leaves the handle closed; nothing here throws.
// The file itself stays on disk after close: it lives in the launch's private folder, which its
// owner removes.
class overlay_surface
{
public:
    overlay_surface();
    ~overlay_surface();
    overlay_surface(const overlay_surface &) = delete;
    overlay_surface &operator=(const overlay_surface &) = delete;

    // Closes what was open, then creates a new file (create set; an existing path is refused) or
    // opens an existing one, maps it and checks its header. A created file gets its header and
    // slot heads; the space the front end writes into at once (header, ring, slot heads and the
    // statistics slots) is reserved, so that a full file system fails here rather than with
    // SIGBUS on a later write. The rest stays sparse and reads as zero.
    bool open(std::string_view path_utf8, bool create);
    void close();

    // The producer's end of the ring (the core, or a test playing it). False with no view, or
    // when 512 events are unread: then event_overflow is raised and nothing is written.
    bool push(const overlay_event &event);
    // The consumer's end (the front end). False with no view or an empty ring. Counters more than
    // 512 apart cannot belong to one ring: the overlay is ended (overlay_requested cleared) and
    // nothing is read.
    bool pop(overlay_event &event);

    // Byte 0 of the mapping; null while closed.
    unsigned char *view() const noexcept { return m_view; }
    bool is_open() const noexcept { return m_view != nullptr; }

    // A 32-bit word of the mapping: loads acquire, stores release. The offset must be a
    // multiple of 4 inside the file, and the surface open.
    std::uint32_t load(std::size_t offset) const noexcept;
    void store(std::size_t offset, std::uint32_t value) noexcept;

    // The writer's claim of an image slot (state 0 to 1, one compare-and-swap) and its
    // publication (state 2, stored after everything else written to the slot).
    bool claim_slot(std::size_t slot_offset) noexcept;
    void publish_slot(std::size_t slot_offset) noexcept;
    // The reader's side (the core): a ready slot taken for copying (state 2 to 3, one
    // compare-and-swap; false when it holds no ready image), and handed back free (state 0).
    bool take_slot(std::size_t slot_offset) noexcept;
    void release_slot(std::size_t slot_offset) noexcept;

    // Reserves file space for a range before a writer first fills it (a frame's rows in an
    // overlay slot): false when the file system cannot give it, and the range must not be written.
    bool reserve(std::size_t offset, std::size_t length) noexcept;

private:
    struct handles;
    std::unique_ptr<handles> m_handles;
    unsigned char *m_view = nullptr;
};

// The core's side: the path in "ORVANEL_OVERLAY_FILE", or empty when it is unset, empty, longer
// than 32,767 characters or not valid UTF-8.
std::string overlay_surface_path();

} // namespace harlix
