// SPDX-License-Identifier: MIT
#pragma once

// The application the fuzz targets run on: the headless backend, made once.

#include "platform/headless/headless_display.h"
#include "toolkit/application.h"

#include <memory>

namespace fuzz {

inline TApplication& Application()
{
    static TApplication* application
        = new TApplication(std::make_unique<platform::HeadlessDisplay>(), "/usr/bin/zoom");
    return *application;
}

}
