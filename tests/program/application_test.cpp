// SPDX-License-Identifier: MIT
#include "app/executable_path.h"
#include "toolkit/application.h"

#include <gtest/gtest.h>

TEST(ApplicationTitle, FollowsTheExecutableName)
{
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
             // Every alphabet with capitals, the dotted capital I to a plain i.
             Case { "/opt/DİYARBAKIR", "Diyarbakir" },
             Case { "/opt/HƠN", "Hơn" },
             Case { "/opt/STRAẞE", "Straße" },
             Case { "/opt/ႠႡ", "Ⴀⴁ" },
             Case { "/opt/ꙀꙂ", "Ꙁꙃ" },
             Case { "/opt/\U00010400\U00010401", "\U00010400\U00010429" },
             Case { "/opt/ⅫⅩ", "Ⅻⅹ" },
             Case { "/opt/ⒶⒷ", "Ⓐⓑ" },
             // Bytes that are no character show as replacement characters.
             Case { "/opt/Z\xC3", "Z\uFFFD" },
             Case { "/opt/\xFF"
                    "AB",
                 "\uFFFDab" },
         })
        EXPECT_EQ(toolkit::ApplicationTitleFromPath(c.path), c.title) << c.path;
}

TEST(ApplicationTitle, ComesFromTheStartedNameWhenTheExecutableHasNoFile)
{
    struct Case {
        const char* link;
        const char* started_as;
        const char* title;
    };
    for (Case c : {
             Case { "/usr/bin/zoom", "zoom", "zoom" },
             Case { "/usr/bin/zoom", "./other", "zoom" },
             // Run from a memfd the link names no file, only the memfd's label.
             Case { "/memfd:zoom (deleted)", "/tmp/Zoom.bin", "Zoom" },
             Case { "/memfd:", "ZOOM", "Zoom" },
             Case { "", "bin/zoom", "zoom" },
         })
        EXPECT_EQ(toolkit::ApplicationTitleFromPath(ExecutablePathFrom(c.link, c.started_as)), c.title)
            << c.link;
}
