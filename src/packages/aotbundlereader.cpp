// The streaming reader of AOT bundles: a bounded zstd decompression feeding a strict ustar walk.
#include "aotbundle.h"

#include "aotfiles.h"
#include "packageerror.h"
#include "platform/safeopen.h"
#include "sha256.h"

#include <QFile>

#define ZSTD_STATIC_LINKING_ONLY // ZSTD_getFrameHeader
#include <zstd.h>

#include <cstring>
#include <memory>

namespace orvanel::packages {

// Defined here because fileHash is a std::unique_ptr<Sha256>, and destroying it needs the complete
// Sha256 type from sha256.h.
AotExtraction::AotExtraction() = default;
AotExtraction::~AotExtraction() = default;

namespace {

constexpr qint64 kStreamBuffer = 65536;
// Largest accepted zstd window, 2^27 bytes (128 MiB). It is enforced both on the frame header and
// as the decoder's windowLogMax.
constexpr int kWindowLogMax = 27;
// One ustar block: each header fills one, and each file's data is zero-padded to a multiple of it.
constexpr qsizetype kBlock = 512;

struct DecompressorFree { void operator()(ZSTD_DCtx *context) const { ZSTD_freeDCtx(context); } };

[[noreturn]] void fail(const char *message)
{
    throw std::invalid_argument(message);
}

// Octal header numbers: digits, then optionally a NUL or space after which only NULs and spaces may
// follow. Values never grow past 3 GiB + 7, so nothing overflows.
quint64 readOctal(const char *field, int width)
{
    quint64 value = 0;
    bool ended = false;
    for (int i = 0; i < width; ++i) {
        const char c = field[i];
        if (ended) {
            if (c != '\0' && c != ' ')
                fail("Invalid AOT TAR integer");
            continue;
        }
        // The first NUL or space ends the digits. So an all-NUL field reads as 0, and 0000644
        // followed by a NUL reads as 6*64 + 4*8 + 4 = 420.
        if (c == '\0' || c == ' ') {
            ended = true;
            continue;
        }
        // The bound is tested before multiplying, so a field with too many significant digits
        // fails instead of wrapping.
        if (c < '0' || c > '7' || value > 402653184)
            fail("Invalid AOT TAR integer");
        value = value * 8 + quint64(c - '0');
    }
    return value;
}

QString readPathField(const char *field, int width)
{
    // The field ends at its first NUL or fills the whole width, and only NULs may follow that NUL.
    // The allowed characters make the Latin-1 conversion exact, and an all-NUL field gives an
    // empty string.
    const char *nul = static_cast<const char *>(std::memchr(field, '\0', size_t(width)));
    const int length = nul ? int(nul - field) : width;
    for (int i = length; i < width; ++i) {
        if (field[i] != '\0')
            fail("Invalid AOT TAR path padding");
    }
    for (int i = 0; i < length; ++i) {
        const char c = field[i];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                             || c == '_' || c == '/' || c == '-';
        if (!allowed)
            fail("Invalid AOT TAR path encoding");
    }
    return QString::fromLatin1(field, length);
}

// Runs once state.header holds a full block. A zero block counts toward the end marker and sets
// ended, after which any non-zero block fails; extractAotBundle later demands at least two zero
// blocks.
void judgeHeader(AotExtraction &state)
{
    const char *block = state.header.constData();
    bool zero = true;
    for (qsizetype i = 0; i < kBlock && zero; ++i)
        zero = block[i] == '\0';
    if (zero) {
        ++state.zeroBlocks;
        state.ended = true;
        state.header.clear();
        return;
    }
    if (state.ended)
        fail("AOT TAR contains data after end marker");

    // The ustar checksum is the unsigned sum of all 512 bytes, with the 8-byte checksum field
    // counted as spaces.
    quint64 sum = 0;
    for (qsizetype i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? quint64(' ') : quint64(quint8(block[i]));
    if (readOctal(block + 148, 8) != sum)
        fail("AOT TAR checksum mismatch");

    const char type = block[156];
    if (std::memcmp(block + 257, "ustar\0", 6) != 0 || std::memcmp(block + 263, "00", 2) != 0
        || (type != '0' && type != '\0'))
        fail("Unsupported AOT TAR member type");
    if (!readPathField(block + 157, 100).isEmpty())
        fail("AOT TAR links are forbidden");

    const QString name = readPathField(block, 100);
    const QString prefix = readPathField(block + 345, 155);
    const QString path = prefix.isEmpty() ? name : prefix + u'/' + name;
    requireAotRelativePath(path);
    // Each seen path must name an entry and may appear only once. So the final check that
    // seenPaths.size() equals entries.size() proves every indexed file was met.
    if (state.seenPaths.contains(path))
        fail("Duplicate AOT TAR file");
    state.seenPaths.insert(path);

    state.current = nullptr;
    for (const AotBundleEntry &entry : state.bundle->entries) {
        if (entry.path == path) {
            state.current = &entry;
            break;
        }
    }
    if (!state.current)
        fail("Undeclared AOT TAR file");
    const quint64 size = readOctal(block + 124, 12);
    if (size != state.current->size)
        fail("AOT TAR file size mismatch");

    state.remaining = qint64(size);
    // Padding up to the next block: a 1000-byte file leaves 1000 % 512 = 488, so 24 zero bytes
    // follow; a 1024-byte file gets (512 - 0) % 512 = 0.
    state.padding = (kBlock - qint64(size % kBlock)) % kBlock;
    state.fileHash = std::make_unique<Sha256>();
    if (state.callback)
        state.fileBytes.reserve(qsizetype(size));
    state.header.clear();
}

// Consumes one run of expanded bytes: file data, then its padding, then the next header block.
void walkArchive(AotExtraction &state, const char *data, qint64 size)
{
    // Expanded runs may split anywhere, so each phase takes only what it still needs and the next
    // call resumes it. A header split over two runs collects in state.header.
    while (size > 0) {
        if (state.remaining > 0) {
            const qint64 take = std::min(size, state.remaining);
            state.fileHash->add(data, take);
            // Every member is hashed, but only the one whose path equals target's is written to
            // output.
            if (state.target && state.output && state.current->path == state.target->path
                && state.output->write(data, take) != take)
                fail("Cannot write Native worker cache");
            if (state.callback)
                state.fileBytes.append(data, take);
            state.remaining -= take;
            data += take;
            size -= take;
            if (state.remaining == 0) {
                // The callback sees a file only after its full digest matched. fileBytes is then
                // emptied, so at most one file is held at a time.
                if (state.fileHash->hexResult() != state.current->sha256)
                    fail("Expanded AOT file hash mismatch");
                if (state.callback) {
                    state.callback(*state.current, state.fileBytes);
                    state.fileBytes.clear();
                }
                state.fileHash.reset();
            }
            continue;
        }
        if (state.padding > 0) {
            const qint64 take = std::min(size, state.padding);
            for (qint64 i = 0; i < take; ++i) {
                if (data[i] != '\0')
                    fail("Invalid AOT TAR payload padding");
            }
            state.padding -= take;
            data += take;
            size -= take;
            continue;
        }
        const qint64 take = std::min(size, qint64(kBlock - state.header.size()));
        state.header.append(data, take);
        data += take;
        size -= take;
        if (state.header.size() == kBlock)
            judgeHeader(state);
    }
}

// Refuses the blob unless it starts with a regular zstd frame that has no dictionary, carries a
// content checksum, keeps its window within the cap and declares a content size equal to
// expandedSize. A failed or empty read makes status non-zero and fails the same way.
void checkFrameHeader(QFile &blob, quint64 expandedSize)
{
    char head[ZSTD_FRAMEHEADERSIZE_MAX];
    const qint64 read = blob.read(head, sizeof head);
    ZSTD_frameHeader header{};
    const size_t status = read > 0 ? ZSTD_getFrameHeader(&header, head, size_t(read)) : 1;
    const bool valid = status == 0 && header.frameType == ZSTD_frame && header.dictID == 0 && header.checksumFlag
                       && header.windowSize <= (1ull << kWindowLogMax) && header.frameContentSize == expandedSize;
    // Seeking back lets the decoder and the compressed hash both start at the frame's first byte.
    if (!valid || !blob.seek(0))
        fail("Invalid AOT zstd frame/bounds");
}

} // namespace

void extractAotBundle(const AotBundle &bundle, const QString &root, AotExtraction &state, std::stop_token stop,
                      const std::function<void(qint64, qint64)> &progress)
{
    QFile blob;
    if (!platform::openFileForReading(blob, requireUnredirectedAotPath(root, bundle.blob), platform::FinalLink::Refuse,
                                      QIODevice::ReadOnly | QIODevice::Unbuffered)
        || quint64(blob.size()) != bundle.compressedSize)
        fail("Cannot open compressed AOT payload");
    checkFrameHeader(blob, bundle.expandedSize);

    std::unique_ptr<ZSTD_DCtx, DecompressorFree> decompressor(ZSTD_createDCtx());
    if (!decompressor || ZSTD_isError(ZSTD_DCtx_setParameter(decompressor.get(), ZSTD_d_windowLogMax, kWindowLogMax)))
        fail("Cannot initialize bounded AOT decompressor");

    // Hashes exactly the bytes fed to the decoder. The final comparison with compressedSha256 ties
    // the decoded content to the declared blob, even if the file was replaced after verifyBlob.
    Sha256 compressedHash;
    quint64 expanded = 0;
    bool finished = false;
    QByteArray input(kStreamBuffer, Qt::Uninitialized);
    QByteArray output(kStreamBuffer, Qt::Uninitialized);
    while (true) {
        if (blob.atEnd()) {
            if (!finished || expanded != bundle.expandedSize)
                fail("Truncated AOT zstd stream");
            // The walk must stand between members, with the end marker seen and as many distinct
            // paths as there are indexed entries.
            if (state.remaining != 0 || state.padding != 0 || !state.header.isEmpty() || state.zeroBlocks < 2
                || state.seenPaths.size() != bundle.entries.size())
                fail("Incomplete AOT TAR inventory");
            throwIfAotExtractionCancelled(stop);
            if (compressedHash.hexResult() != bundle.compressedSha256)
                fail("Compressed AOT changed during extraction");
            return;
        }
        throwIfAotExtractionCancelled(stop);
        const qint64 read = blob.read(input.data(), input.size());
        if (read <= 0)
            fail("Cannot read compressed AOT stream");
        compressedHash.add(input.constData(), read);

        ZSTD_inBuffer in{input.constData(), size_t(read), 0};
        // Calls the decoder until this chunk is consumed and the last call left room in output. A
        // full output buffer can mean more data is pending, so the loop repeats even with no input
        // left.
        while (true) {
            throwIfAotExtractionCancelled(stop);
            ZSTD_outBuffer out{output.data(), size_t(output.size()), 0};
            const size_t status = ZSTD_decompressStream(decompressor.get(), &out, &in);
            if (ZSTD_isError(status))
                fail("AOT decompression/checksum failed");
            // Checked before walking, so bytes past the declared size never reach walkArchive.
            if (expanded + out.pos > bundle.expandedSize)
                fail("AOT decompression exceeded declared size");
            walkArchive(state, output.constData(), qint64(out.pos));
            expanded += out.pos;
            if (progress)
                progress(qint64(expanded), qint64(bundle.expandedSize));
            // Status 0 means the frame ended and its checksum matched. Unused input, or more file
            // bytes after the frame, are rejected.
            if (status == 0) {
                if (in.pos != in.size || !blob.atEnd())
                    fail("Trailing/concatenated AOT zstd data");
                finished = true;
                break;
            }
            if (in.pos < in.size || out.pos == out.size)
                continue;
            break;
        }
    }
}

} // namespace orvanel::packages
