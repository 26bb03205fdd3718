// SPDX-License-Identifier: MIT
#include "toolkit/graphics/read_only_file.h"

#include "toolkit/core/utf8.h"

#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>

// Windows has no pread: a seek, then a read. The file is only ever read by the
// one thread that holds the face it belongs to.

namespace toolkit {

namespace {

    std::wstring Utf16(const char* utf8)
    {
        std::string_view text(utf8);
        std::wstring wide;
        for (size_t at = 0; at < text.size();) {
            char32_t c = NextCharacter(text, at);
            if (c >= 0x10000) {
                wide += wchar_t(0xD800 + ((c - 0x10000) >> 10));
                wide += wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                wide += wchar_t(c);
            }
        }
        return wide;
    }

}

ReadOnlyFile::ReadOnlyFile(const char* path)
    : m_file(_wopen(Utf16(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT))
{
    struct _stat64 status;
    if (m_file >= 0 && _fstat64(m_file, &status) != 0) {
        _close(m_file);
        m_file = -1;
    }
    if (m_file >= 0)
        m_size = uint64_t(status.st_size);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_file >= 0)
        _close(m_file);
}

size_t ReadOnlyFile::ReadAt(uint64_t offset, unsigned char* buffer, size_t count)
{
    if (_lseeki64(m_file, int64_t(offset), SEEK_SET) < 0)
        return 0;
    size_t done = 0;
    while (done < count) {
        // _read takes an unsigned int count and returns an int.
        unsigned chunk = unsigned(std::min<size_t>(count - done, 1u << 30));
        int read = _read(m_file, buffer + done, chunk);
        if (read <= 0)
            break;
        done += size_t(read);
    }
    return done;
}

}
