// SPDX-License-Identifier: MIT
#include "toolkit/error_report.h"

#include "platform/backend.h"
#include "toolkit/core/exception.h"
#include "toolkit/message_form.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace toolkit {

std::string ErrorBoxText(std::string message)
{
    // Bytes compare unsigned, so a multi-byte last character always gets its period.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

CaughtError ClassifyCurrentException()
{
    try {
        throw;
    } catch (const EAbort& abort) {
        return { CaughtError::Kind::Abort, abort.Message() };
    } catch (const Exception& error) {
        return { CaughtError::Kind::Reported, error.Message() };
    } catch (const std::bad_alloc&) {
        return { CaughtError::Kind::Foreign, "Out of memory" };
    } catch (const std::exception& error) {
        return { CaughtError::Kind::Foreign, std::string("Unexpected error: ") + error.what() };
    } catch (...) {
        return { CaughtError::Kind::Foreign, "Unexpected error of unknown type" };
    }
}

void PrintErrorLine(std::string_view name, std::string_view line)
{
    std::fprintf(stderr, "%.*s: %.*s\n", int(name.size()), name.data(), int(line.size()), line.data());
    std::fflush(stderr);
}

namespace {

    [[noreturn]] void EndWithLine(std::string_view name, std::string_view line)
    {
        PrintErrorLine(name, line);
        std::_Exit(1);
    }

}

namespace {

    bool g_showing_error_box = false;

}

bool ErrorBoxShowing()
{
    return g_showing_error_box;
}

void ShowErrorBox(platform::Display& display, const std::string& title, const std::string& message)
{
    // A failure while a box is up (no memory left for the box itself, say)
    // would open a box inside the box, and so on: one line, and the end.
    if (g_showing_error_box)
        EndWithLine(title, message);
    g_showing_error_box = true;
    try {
        std::string text = ErrorBoxText(message);
        if (!display.ShowMessageBox(title, text))
            ShowMessageBox(title, text);
    } catch (...) {
        EndWithLine(title, ClassifyCurrentException().message);
    }
    g_showing_error_box = false;
}

}
