// SPDX-License-Identifier: MIT
#include "app/program.h"
#include "platform/win32/win32_platform.h"

// A GUI program (linked with -mwindows): the C runtime still starts it at main.
int main(int, char**)
{
    return Main(platform::ExecutablePath(), platform::OpenWin32Display);
}
