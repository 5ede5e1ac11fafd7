// The exception classes the platform raises, each carrying the text the user
// sees in the standard exception report (the texts are in Messages.h).
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message) : message_(std::move(message)) {}
    const std::wstring& Message() const { return message_; }
    const char* what() const noexcept override { return "Exception"; }

private:
    std::wstring message_;
};

// A file that cannot be opened, with the file's name and the system's text.
class EFOpenError : public Exception {
public:
    EFOpenError(const std::wstring& fileName, const std::wstring& systemText);
};

// A stream that ends before the reader has what it needs.
class EReadError : public Exception {
public:
    EReadError();
};

// A picture whose contents the reader rejects.
class EInvalidGraphic : public Exception {
public:
    EInvalidGraphic();
    explicit EInvalidGraphic(std::wstring message) : Exception(std::move(message)) {}
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};

class EAssertionFailed : public Exception {
public:
    EAssertionFailed(const char* file, int line);
};
