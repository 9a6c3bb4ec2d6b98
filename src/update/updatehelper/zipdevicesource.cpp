/*
 * Adapts an already opened QIODevice to libzip's callback source interface. libzip issues commands
 * to callback, which keeps its own read position and serves each read by seeking the device to
 * that position. The size is taken once at construction, so the device must keep its length while
 * the archive is open. Errors raised inside callbacks are stored in m_error and handed to libzip
 * when it asks with ZIP_SOURCE_ERROR.
 */
#include "zipdevicesource.h"

#include <QIODevice>

#include <algorithm>
#include <cerrno>

namespace orvanel::updatehelper {

ZipDeviceSource::ZipDeviceSource(QIODevice &device)
    : m_device(device)
    , m_size(zip_uint64_t(device.size()))
{
    zip_error_init(&m_error);
}

ZipDeviceSource::~ZipDeviceSource()
{
    zip_error_fini(&m_error);
}

zip_t *ZipDeviceSource::openArchive()
{
    // The source reaches this object through the userdata pointer, which is why the object must
    // outlive the archive.
    zip_source_t *source = zip_source_function_create(&ZipDeviceSource::callback, this, &m_error);
    if (!source)
        return nullptr;
    zip_error_t openError;
    zip_error_init(&openError);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &openError);
    zip_error_fini(&openError);
    // A failed open leaves the source with the caller, so it is freed here. On success the archive
    // owns it.
    if (!archive)
        zip_source_free(source);
    return archive;
}

zip_int64_t ZipDeviceSource::callback(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *self = static_cast<ZipDeviceSource *>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        self->m_position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Clamping keeps a position past the end from underflowing. With size 100, position 90 and
        // length 64, 10 bytes are read.
        const zip_uint64_t available = self->m_size - std::min(self->m_position, self->m_size);
        qint64 wanted = qint64(std::min(length, available));
        if (wanted == 0)
            return 0;
        char *target = static_cast<char *>(data);
        // The device is seeked before every read because SEEK commands only move m_position.
        if (!self->m_device.seek(qint64(self->m_position))) {
            zip_error_set(&self->m_error, ZIP_ER_SEEK, EIO);
            return -1;
        }
        qint64 done = 0;
        // Short reads are retried until the span is full. A zero or negative read is an error,
        // since the span lies inside the recorded size.
        while (done < wanted) {
            const qint64 read = self->m_device.read(target + done, wanted - done);
            if (read <= 0) {
                zip_error_set(&self->m_error, ZIP_ER_READ, EIO);
                return -1;
            }
            done += read;
        }
        self->m_position += zip_uint64_t(done);
        return done;
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->m_error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = self->m_size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->m_error, data, length);
    case ZIP_SOURCE_SEEK: {
        // The libzip helper resolves the whence-relative offset and sets m_error when the result
        // falls outside 0..size.
        const zip_int64_t position =
            zip_source_seek_compute_offset(self->m_position, self->m_size, data, length, &self->m_error);
        if (position < 0)
            return -1;
        self->m_position = zip_uint64_t(position);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(self->m_position);
    case ZIP_SOURCE_SUPPORTS:
        // The bitmap lists exactly the commands handled above. Anything else reaches the default
        // case.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace orvanel::updatehelper
