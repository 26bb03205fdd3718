// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <string>

/// The base of every error the program reports; its message is what the user reads.
class Exception : public std::exception {
public:
    explicit Exception(std::string message)
        : m_message(std::move(message))
    {
    }

    const std::string& Message() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

/// The silent abort: it unwinds like any error, but nobody reports it.
class EAbort : public Exception {
public:
    EAbort()
        : Exception("Operation aborted")
    {
    }
};

[[noreturn]] inline void Abort()
{
    throw EAbort();
}
