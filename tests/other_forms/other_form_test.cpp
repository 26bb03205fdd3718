// SPDX-License-Identifier: MIT
// The program built with another form description than its own: one that the
// main window cannot run on must stop the start with an error box, not a crash.

#include "app/program.h"
#include "tests/support/headless_app.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

TEST(OtherFormDescription, StopsTheStartWithABox)
{
    test_support::HeadlessApp app;
    std::vector<std::string> boxes;
    app.AnswerErrorBoxes(boxes);
    EXPECT_EQ(RunProgram(app.Application(), [](TApplication& a) { a.CreateForm(Form1); }), 1);
    EXPECT_EQ(Form1, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], EXPECTED_MESSAGE);
}
