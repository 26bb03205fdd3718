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
         })
        EXPECT_EQ(toolkit::ApplicationTitleFromPath(c.path), c.title) << c.path;
}
