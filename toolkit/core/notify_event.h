// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class TObject {
public:
    virtual ~TObject() = default;
};

/// An event handler: it takes the sender and returns nothing.
using TNotifyEvent = std::function<void(TObject* sender)>;
