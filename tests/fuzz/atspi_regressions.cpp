// SPDX-License-Identifier: MIT
// The AT-SPI adapter's kept findings, handed to it again: each call must be answered without a
// crash or a sanitizer's finding (the adapter throws nothing).

#include "tests/fuzz/atspi_calls.h"
#include "tests/fuzz/kept_findings.h"

#include <gtest/gtest.h>

namespace {

TEST(FuzzRegressions, TheAccessibilityBusCallsAreAnswered)
{
    std::vector<std::vector<uint8_t>> findings = fuzz::KeptFindings("atspi_adapter-");
    EXPECT_FALSE(findings.empty()) << "no kept calls in " << ZOOM_FUZZ_REGRESSIONS;
    for (const std::vector<uint8_t>& input : findings)
        fuzz::AnswerAsAccessibilityBus(input);
}

}
