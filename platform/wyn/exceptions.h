#pragma once
// The toolkit's exceptions.  Every one carries its text both as a toolkit
// string and as UTF-8 for what().

#include <exception>
#include <string>
#include <string_view>

namespace wyn::ex {

class Exception : public std::exception {
public:
    // The text is UTF-8 (encoding 0); invalid bytes are shown as U+FFFD.
    explicit Exception(std::string_view utf8Text);
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

// A text cannot be converted into the requested encoding: it holds a
// character the encoding cannot represent, or the encoding is unknown.
class TranscodingException : public Exception {
public:
    using Exception::Exception;
};

// Bytes are not valid in the encoding they are said to be in.
class BadEncodingException : public TranscodingException {
public:
    using TranscodingException::TranscodingException;
};

// An index past the end of a toolkit container.
class OutOfRangeException : public Exception {
public:
    using Exception::Exception;
};

// A regular expression that does not compile.
class RegexException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace wyn::ex
