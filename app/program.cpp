// SPDX-License-Identifier: MIT
#include "app/program.h"

#include "toolkit/application.h"
#include "toolkit/core/exception.h"

int RunProgram(TApplication& application, const std::function<void(TApplication&)>& create_forms)
{
    try {
        application.Initialize();
        create_forms(application);
        application.Run();
        return 0;
    } catch (...) {
        // Whatever is not an Exception is reported as an empty one: a box with a caption and no text.
        toolkit::CaughtError caught = toolkit::ClassifyCurrentException();
        application.ShowException(
            Exception(caught.kind == toolkit::CaughtError::Kind::Foreign ? std::string() : caught.message));
    }
    return 1;
}
