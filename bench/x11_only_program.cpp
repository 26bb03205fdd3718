// SPDX-License-Identifier: MIT
// The program with the X11 backend alone, no Wayland library linked: what
// bench/wayland_link_cost.sh starts beside the real one to see whether linking
// those libraries costs the X11 start-up.
#include "app/program.h"
#include "platform/x11/x11_platform.h"

int main(int, char** argv)
{
    return Main(argv[0], platform::OpenX11Display);
}
