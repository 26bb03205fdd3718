// SPDX-License-Identifier: MIT
#pragma once

// A file opened for reading at offsets, in binary mode, not inherited by child
// processes: the one way font files are read. Each system has its own file
// (read_only_file_posix.cpp, read_only_file_win32.cpp).

#include <cstddef>
#include <cstdint>

namespace toolkit {

class ReadOnlyFile {
public:
    /// Opens the file at the UTF-8 path; Opened() says whether that worked.
    explicit ReadOnlyFile(const char* path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool Opened() const { return m_file >= 0; }
    uint64_t Size() const { return m_size; }
    /// As many bytes as there are, up to `count`: 0 only at the end of the file or on an error.
    size_t ReadAt(uint64_t offset, unsigned char* buffer, size_t count);

private:
    int m_file { -1 };
    uint64_t m_size { 0 };
};

}
