// SPDX-License-Identifier: MIT
#include "toolkit/graphics/font_file.h"

#include "toolkit/graphics/read_only_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace toolkit {

namespace {

    // FreeType reads many fields two or four bytes at a time; one cached block
    // turns those into a few reads of the file instead of hundreds.
    struct FontStream {
        static constexpr unsigned long k_block = 16384;

        explicit FontStream(const char* path)
            : path(path)
        {
        }

        FT_StreamRec stream {};
        std::string path;
        std::optional<ReadOnlyFile> file;
        unsigned long block_start { 0 };
        unsigned long block_size { 0 };
        unsigned char block[k_block];
    };

    FontStream& StreamOf(FT_Stream stream)
    {
        return *static_cast<FontStream*>(stream->descriptor.pointer);
    }

    // One font file is open at a time, whichever face reads: a program under a
    // tight limit of open files still gets every face it needs.
    FontStream* g_open = nullptr;

    bool Reopen(FontStream& font)
    {
        if (font.file)
            return true;
        if (g_open && g_open != &font)
            g_open->file.reset();
        g_open = nullptr;
        font.file.emplace(font.path.c_str());
        if (!font.file->Opened()) {
            font.file.reset();
            return false;
        }
        g_open = &font;
        return true;
    }

    // As many bytes as there are, up to `count`: 0 only at the end of the file or on an error.
    unsigned long Read(ReadOnlyFile& file, unsigned long offset, unsigned char* buffer, unsigned long count)
    {
        return static_cast<unsigned long>(file.ReadAt(offset, buffer, count));
    }

    // A count of 0 only asks whether the offset can be reached: 0 means it can.
    unsigned long ReadAt(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
    {
        if (count == 0)
            return offset <= stream->size ? 0 : 1;
        FontStream& font = StreamOf(stream);
        if (!Reopen(font))
            return 0;
        if (count > FontStream::k_block / 2)
            return Read(*font.file, offset, buffer, count);
        if (offset < font.block_start || offset + count > font.block_start + font.block_size) {
            font.block_start = offset & ~4095ul;
            font.block_size = Read(*font.file, font.block_start, font.block, FontStream::k_block);
        }
        if (offset < font.block_start || offset >= font.block_start + font.block_size)
            return 0;
        unsigned long available = std::min(count, font.block_start + font.block_size - offset);
        std::memcpy(buffer, font.block + (offset - font.block_start), available);
        return available;
    }

    // FreeType closes a stream it did not allocate and then never touches it again.
    void Close(FT_Stream stream)
    {
        FontStream* font = &StreamOf(stream);
        if (g_open == font)
            g_open = nullptr;
        delete font;
    }

    FT_Library Library()
    {
        static FT_Library library = [] {
            FT_Library l = nullptr;
            return FT_Init_FreeType(&l) == 0 ? l : nullptr;
        }();
        return library;
    }

}

FT_Face OpenFontFile(const char* path, int index)
{
    static auto* faces = new std::map<std::pair<std::string, int>, FT_Face>;
    auto key = std::make_pair(std::string(path), index);
    if (auto found = faces->find(key); found != faces->end())
        return found->second;
    if (!Library())
        return nullptr;
    auto* font = new FontStream(path);
    if (!Reopen(*font) || font->file->Size() > ULONG_MAX) {
        if (g_open == font)
            g_open = nullptr;
        delete font;
        return nullptr;
    }
    font->stream.descriptor.pointer = font;
    font->stream.size = static_cast<unsigned long>(font->file->Size());
    font->stream.read = ReadAt;
    font->stream.close = Close;
    FT_Open_Args args {};
    args.flags = FT_OPEN_STREAM;
    args.stream = &font->stream;
    FT_Face face = nullptr;
    if (FT_Open_Face(Library(), &args, index, &face) != 0)
        return nullptr; // the stream is closed by now
    (*faces)[key] = face;
    return face;
}

}
