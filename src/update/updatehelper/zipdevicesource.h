#pragma once

#include <zip.h>

class QIODevice;

namespace orvanel::updatehelper {

// A libzip source that reads an already opened, seekable device, so that the archive extracted is
// the very file whose digest was checked, not whatever the path names a moment later.
class ZipDeviceSource
{
public:
    explicit ZipDeviceSource(QIODevice &device);
    ~ZipDeviceSource();
    ZipDeviceSource(const ZipDeviceSource &) = delete;
    ZipDeviceSource &operator=(const ZipDeviceSource &) = delete;

    // Opens the archive read-only with libzip's consistency checks; null on failure. The archive
    // borrows this object, which must outlive it.
    zip_t *openArchive();

private:
    static zip_int64_t callback(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command);

    QIODevice &m_device;
    zip_uint64_t m_position = 0;
    zip_uint64_t m_size = 0;
    zip_error_t m_error;
};

} // namespace orvanel::updatehelper
