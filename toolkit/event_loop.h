// SPDX-License-Identifier: MIT
#pragma once

// What forms, timers and error boxes need of the application's loop. The
// application implements it; the components reach it here instead of through
// the application's own header, which knows the forms.

#include "platform/backend.h"

#include <chrono>
#include <functional>
#include <vector>

class Exception;
class TForm;

namespace toolkit {

class EventLoop {
public:
    virtual platform::Display& Display() const = 0;
    virtual platform::IconImage Icon() const = 0;

    /// The callback runs first after `first`, then every `repeat`, until KillTimer.
    virtual int SetTimer(
        std::chrono::milliseconds first, std::chrono::milliseconds repeat, std::function<void()> callback)
        = 0;
    virtual void KillTimer(int id) = 0;

    virtual void AddForm(TForm& form) = 0;
    virtual void RemoveForm(TForm& form) = 0;
    virtual const std::vector<TForm*>& Forms() const = 0;
    virtual TForm* MainForm() const = 0;
    virtual TForm* ActiveForm() const = 0;
    virtual void SetActiveForm(TForm* form) = 0;

    /// One turn of the loop: handles one event, or paints and waits when none is queued.
    virtual void HandleMessage() = 0;
    virtual void Terminate() = 0;
    virtual bool Terminated() const = 0;
    /// The loop's answer to the exception being handled: cancel mouse modes and report it.
    virtual void HandleException() = 0;

protected:
    ~EventLoop() = default;
};

/// The loop of the process's application; null while there is none.
EventLoop* CurrentEventLoop();
void SetCurrentEventLoop(EventLoop* loop);

}
