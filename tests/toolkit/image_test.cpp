// SPDX-License-Identifier: MIT
#include "tests/support/headless_app.h"
#include "tests/support/test_form.h"
#include "toolkit/image.h"

#include <gtest/gtest.h>

namespace {

TEST(Image, PlacesThePictureByStretchProportionalAndCenter)
{
    test_support::HeadlessApp app;
    test_support::TTestForm form(&app.Application());
    TImage& image = *form.Image1; // holds the 1890 x 1065 picture
    struct Case {
        bool stretch, proportional, center;
        int width, height;
        Rect dest;
    };
    // Expected rects follow from 1890 x 1065. Center alone gives (100 - 1890) / 2 = -895 and (100
    // - 1065) / 2 = -482.5, shown as -482. Stretch with proportional fits 189 wide as 106 high
    // (106.5), centred at (200 - 106) / 2 = 47. At 2000 x 100 the height limits it, so the width
    // is 1890 * 100 / 1065 = 177. At 378 x 1000 the picture shrinks to 378 x 213, centred at 393.
    const Case cases[] = {
        { true, false, false, 169, 169, { 0, 0, 169, 169 } },
        { true, false, true, 300, 100, { 0, 0, 300, 100 } },
        { false, false, false, 100, 100, { 0, 0, 1890, 1065 } },
        { false, false, true, 100, 100, { -895, -482, 1890, 1065 } },
        { true, true, false, 189, 200, { 0, 0, 189, 106 } },
        { true, true, true, 189, 200, { 0, 47, 189, 106 } },
        { true, true, false, 2000, 100, { 0, 0, 177, 100 } },
        // Proportional alone only shrinks.
        { false, true, false, 3000, 2000, { 0, 0, 1890, 1065 } },
        { false, true, true, 378, 1000, { 0, 393, 378, 213 } },
    };
    for (const Case& c : cases) {
        image.SetStretch(c.stretch);
        image.SetProportional(c.proportional);
        image.SetCenter(c.center);
        // The same left and top in every case: the expected rects are all relative to the image's
        // own area.
        image.SetBounds(96, 160, c.width, c.height);
        EXPECT_EQ(image.DestRect(), c.dest)
            << c.stretch << c.proportional << c.center << " " << c.width << "x" << c.height;
    }
}

}
