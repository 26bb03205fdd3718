// SPDX-License-Identifier: MIT
// Inputs the fuzzers once found trouble with, run again through the same
// readers: each must end in success or a clean Exception.

#include "tests/fuzz/fuzz_bodies.h"
#include "tests/fuzz/kept_findings.h"
#include "tests/support/headless_app.h"
#include "toolkit/core/exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(FuzzRegressions, EndInSuccessOrACleanError)
{
    const std::pair<std::string_view, std::function<void(std::span<const uint8_t>)>> readers[] = {
        { "form_reader-",
            [](std::span<const uint8_t> input) {
                test_support::HeadlessApp app;
                fuzz::ReadAsDescription(app.Application(), input);
            } },
        { "picture_data-", fuzz::ReadAsPictureBlock },
        { "jpeg-", fuzz::DrawAsJpeg },
        { "main_window-", fuzz::RunAsMainWindow },
    };
    int ran = 0;
    for (const auto& [prefix, read] : readers) {
        for (const std::vector<uint8_t>& input : fuzz::KeptFindings(prefix)) {
            ++ran;
            try {
                read(input);
            } catch (const Exception&) {
            }
        }
    }
    EXPECT_GT(ran, 0) << "no regression inputs in " << ZOOM_FUZZ_REGRESSIONS;
}

}
