// SPDX-License-Identifier: MIT
#include "toolkit/core/exception.h"
#include "toolkit/description/resources.h"

#include <gtest/gtest.h>

namespace {

TEST(Resources, AreFoundByNameAndAnUnknownNameIsAnError)
{
    EXPECT_FALSE(FindResource("TFORM1").empty());
    // 8 bytes plus 32 × 32 pixels of 4 bytes each, 4104 bytes in all.
    EXPECT_EQ(FindResource("MAINICON").size(), 8u + 32 * 32 * 4);
    EXPECT_THROW(FindResource("TFORM2"), Exception);
}

}
