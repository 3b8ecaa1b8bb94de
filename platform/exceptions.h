// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <string>

namespace kovra {

// Base of every error the program raises. The message is what the error box shows.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

// Text that is not a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Floating-point errors of extended arithmetic.
class EMathError : public Exception {
public:
    using Exception::Exception;
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

// Input or output error of a text file that was opened successfully.
class EInOutError : public Exception {
public:
    EInOutError(int errorCode, std::string message)
        : Exception(std::move(message)), errorCode_(errorCode) {}
    int ErrorCode() const noexcept { return errorCode_; }

    // Code 106: a number line that does not match its syntax.
    static EInOutError InvalidNumericInput() { return {106, "Invalid numeric input"}; }
    // Maps an operating-system error number to the platform's code and message.
    static EInOutError FromErrno(int osError);

private:
    int errorCode_;
};

// The picture loader: unknown extension or data that is not a valid picture.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// The picture loader: the file cannot be opened.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace kovra
