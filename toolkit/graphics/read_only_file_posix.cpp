// SPDX-License-Identifier: MIT
#include "toolkit/graphics/read_only_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit {

// O_CLOEXEC keeps the descriptor out of child processes. If fstat fails, the descriptor is closed
// and m_file is set back to -1, so Opened() is false and m_size stays 0.
ReadOnlyFile::ReadOnlyFile(const char* path)
    : m_file(open(path, O_RDONLY | O_CLOEXEC))
{
    struct stat status;
    if (m_file >= 0 && fstat(m_file, &status) != 0) {
        close(m_file);
        m_file = -1;
    }
    if (m_file >= 0)
        m_size = uint64_t(status.st_size);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_file >= 0)
        close(m_file);
}

size_t ReadOnlyFile::ReadAt(uint64_t offset, unsigned char* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        // pread moves no shared file position. Short reads loop for the rest, EINTR retries, and
        // end of file or an error stops with the bytes read so far.
        ssize_t read = pread(m_file, buffer + done, count - done, off_t(offset + done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        done += size_t(read);
    }
    return done;
}

}
