// SPDX-License-Identifier: MIT
#pragma once

namespace toolkit {

/// Readies the text libraries for their first use, on the thread that draws; cheap once done.
/// On Linux there is nothing to do (text_libraries_posix.cpp). A static cairo on Windows
/// (text_libraries_win32.cpp) must be made to set up its locks, which its DLL entry point
/// would otherwise do: its first font call would wait forever on a lock never made.
void PrepareTextLibraries();

/// Whether the process has the room that reading the font configuration takes. fontconfig
/// crashes on its out-of-memory paths while it reads it (a fault of the library), so without
/// that room it is not started and the text reports "Out of memory" instead. Both the limit
/// on the address space and the one on private writable memory count. True wherever no
/// such limit is known.
bool RoomForFontConfiguration();

}
