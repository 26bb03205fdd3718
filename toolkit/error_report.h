// SPDX-License-Identifier: MIT
#pragma once

// How the program tells the user of a failure: an error box while it can show
// one, else one line on standard error.

#include <string>
#include <string_view>

namespace platform {
class Display;
}

namespace toolkit {

/// The text an error box shows for a message: a period is added unless the
/// message is empty or ends in a character that sorts at or before ".".
std::string ErrorBoxText(std::string message);

/// What was thrown, as the program reports it.
struct CaughtError {
    enum class Kind {
        Abort, // the silent abort
        Reported, // an Exception: its message is for the user
        Foreign, // anything else: the message describes it
    };
    Kind kind;
    std::string message;
};
/// Sorts out the exception being handled; call only inside a catch block.
CaughtError ClassifyCurrentException();

/// Writes "<name>: <line>" to standard error, the name being the application's title.
void PrintErrorLine(std::string_view name, std::string_view line);

/// Shows the modal error box over the active form, captioned `title`, and returns when it is
/// answered: the system's own where the display has one, else the toolkit's. A failure while a box
/// opens or is up ends the process with the message as one line.
void ShowErrorBox(platform::Display& display, const std::string& title, const std::string& message);
/// True while an error box is up.
bool ErrorBoxShowing();

}
