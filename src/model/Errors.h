// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The errors that end a command and reach the default error box: a number
// text the conversion rejects, and the three floating-point faults.

#include <memory>
#include <stdexcept>
#include <string>

/** Base of every error that ends a command and reaches the default error box. */
class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string &message)
        : std::runtime_error(message),
          m_message(std::make_shared<const std::string>(message))
    {
    }

    /**
     * The whole message. what() ends at the first NUL character, which a
     * number text pasted into an edit may hold; the message quotes it.
     */
    const std::string &message() const noexcept { return *m_message; }

private:
    // Shared, so that copying the exception cannot throw.
    std::shared_ptr<const std::string> m_message;
};

/** A number text that the conversion rejects. */
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

/** Base of the three floating-point faults, so one handler catches them all. */
class EMathError : public Exception
{
public:
    using Exception::Exception;
};

class EInvalidOp : public EMathError
{
public:
    EInvalidOp()
        : EMathError("Invalid floating point operation")
    {
    }
};

class EZeroDivide : public EMathError
{
public:
    EZeroDivide()
        : EMathError("Floating point division by zero")
    {
    }
};

class EOverflow : public EMathError
{
public:
    EOverflow()
        : EMathError("Floating point overflow")
    {
    }
};
