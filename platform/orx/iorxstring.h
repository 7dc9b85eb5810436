// The host's text objects: one narrow text (IORXString) and an ordered list
// of them (IORXStringArray).  Host and plug-in both implement them and hand
// them to each other as in- and out-parameters, so the operations below are
// declared in the order the host's callers expect them.
#pragma once

#include "orx/orxapi.h"

#include <cstdint>
#include <string>

// One narrow text: bytes of the system encoding unless an operation says
// otherwise, always NUL-terminated in memory, embedded NULs allowed.
class ORX_API IORXString {
public:
    // Replaces the text with a NUL-terminated one; returns the argument.
    virtual const char* assign(const char* text) = 0;
    virtual char* data() = 0;
    // Replaces the text with exactly `length` bytes, also when `text` points
    // into the current text.
    virtual void assignN(const char* text, int32_t length) = 0;
    virtual const char* data() const = 0;
    virtual uint32_t length() const = 0;
    // Re-encode in place between the held encoding (system, or the toolkit's
    // default) and the host's escaped text form.
    virtual void toEncoding27() = 0;
    virtual void fromEncoding27() = 0;
    virtual void toEncoding0() = 0;
    virtual void fromEncoding0() = 0;
    virtual ~IORXString() = default;
};

// An ordered list of texts.  Element access does no range check: callers pass
// indices below count().  "Not found" is kORXNotFound.
class ORX_API IORXStringArray {
public:
    static constexpr uint32_t kORXNotFound = 0xFFFFFFFFu;

    virtual void appendString(const IORXString& text) = 0;
    virtual void append(const char* text) = 0;
    virtual const char* getElementText(uint32_t index) const = 0;
    virtual uint32_t getElement(uint32_t index, IORXString& out) const = 0;
    virtual uint32_t setElement(uint32_t index, const IORXString& text) = 0;
    virtual uint32_t count() const = 0;
    // Ends every element; the storage stays allocated.
    virtual void clear() = 0;
    virtual bool containsString(const IORXString& text) const = 0;
    virtual bool find(const char* text) const = 0;
    // Appends the pieces of `text` split at the first character of
    // `separator`; empty pieces stay.
    virtual void appendSplit(const char* text, const char* separator) = 0;
    // Appends the non-empty runs of `text` between any of `delimiters`.
    virtual void appendSplitText(const char* text, const char* delimiters) = 0;
    // Remove every element equal byte for byte; return how many went.
    virtual uint32_t removeAllString(const IORXString& text) = 0;
    virtual uint32_t removeAll(const char* text) = 0;
    virtual IORXString* element(uint32_t index) = 0;
    virtual ~IORXStringArray() = default;
    virtual void reserve(uint32_t count) = 0;
    virtual bool containsStringIgnoreCase(const IORXString& text) const = 0;
    virtual uint32_t indexOfString(const IORXString& text) const = 0;
    virtual uint32_t indexOf(const std::string& text) const = 0;
    virtual uint32_t indexOfStringIgnoreCase(const IORXString& text) const = 0;
    virtual uint32_t indexOfIgnoreCase(const std::string& text) const = 0;

    // The name some callers use for removing a named entry.
    uint32_t removeString(const char* text) { return removeAll(text); }
};
