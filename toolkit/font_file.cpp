#include "toolkit/font_file.h"

#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A count of 0 only asks whether the offset can be reached: 0 means it can.
unsigned long ReadAt(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    if (count == 0)
        return offset <= stream->size ? 0 : 1;
    ssize_t read = pread(int(stream->descriptor.value), buffer, count, off_t(offset));
    return read > 0 ? static_cast<unsigned long>(read) : 0;
}

// FreeType closes a stream it did not allocate and then never touches it again.
void Close(FT_Stream stream)
{
    close(int(stream->descriptor.value));
    delete stream;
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
    int file = open(path, O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (file < 0 || fstat(file, &status) != 0) {
        if (file >= 0)
            close(file);
        return nullptr;
    }
    auto* stream = new FT_StreamRec {};
    stream->descriptor.value = file;
    stream->size = static_cast<unsigned long>(status.st_size);
    stream->read = ReadAt;
    stream->close = Close;
    FT_Open_Args args {};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    FT_Face face = nullptr;
    if (FT_Open_Face(Library(), &args, index, &face) != 0)
        face = nullptr; // the stream is closed by now
    (*faces)[key] = face;
    return face;
}
