// SPDX-License-Identifier: MIT
#include "toolkit/application.h"

#include <gtest/gtest.h>

TEST(ApplicationTitle, FollowsTheExecutableName)
{
    // Each path pairs with its title: only the last component counts, after a slash or backslash,
    // and it is cut at its first dot, so "/opt/MY.ZOOM.EXE" gives "MY" before case changes. The
    // first character is kept as it is and the rest are lowered, so "ZoomViewer" becomes
    // "Zoomviewer" and "zoom" stays "zoom".
    struct Case {
        const char* path;
        const char* title;
    };
    for (Case c : {
             Case { "/opt/MY.ZOOM.EXE", "My" },
             Case { "/usr/bin/zoom.exe", "zoom" },
             Case { "/usr/bin/ZoomViewer", "Zoomviewer" },
             Case { "/home/a.b/zoom", "zoom" },
             Case { "zoom", "zoom" },
             Case { "C:\\Programs\\ZOOM.EXE", "Zoom" },
             // Letters beyond ASCII are lowered too, and never split.
             Case { "/opt/ZÄHLER.bin", "Zähler" },
             Case { "/opt/ÄÖÜ", "Äöü" },
             Case { "/opt/ΑΘΗΝΑ", "Αθηνα" },
             Case { "/opt/МОСКВА.x", "Москва" },
             Case { "/opt/ŁÓDŹ", "Łódź" },
             Case { "/opt/Z×Y", "Z×y" },
             Case { "/opt/트랙바", "트랙바" },
             // Bytes that are no character show as replacement characters.
             Case { "/opt/Z\xC3", "Z\uFFFD" },
             Case { "/opt/\xFF"
                    "AB",
                 "\uFFFDab" },
         })
        EXPECT_EQ(toolkit::ApplicationTitleFromPath(c.path), c.title) << c.path;
}
