// The host's log file.  Numbered messages carry a number from the host's
// message catalogue, a severity and text parameters the catalogue's text
// refers to; free text lines and feature dumps go to the same log.
#pragma once

#include "orx/orxapi.h"

#include <cstdint>

class IORXFeature;
class IORXStringArray;

// Message levels.
enum ORXSeverity : int32_t {
    kORXInform = 0,
    kORXWarning = 1,
    kORXError = 2,
    kORXFatal = 3,
};

class ORX_API IORXLogFile {
public:
    virtual ~IORXLogFile() = default;

    // A numbered message without parameters.  Each numbered-message call
    // returns the message number when the severity is an error or worse,
    // otherwise 0.
    virtual uint32_t logMessageNum(uint32_t number, int32_t severity) = 0;
    // Parameters are narrow texts of the system encoding.
    virtual uint32_t logMessageNumWithParams(uint32_t number, const IORXStringArray& params,
                                             int32_t severity) = 0;
    // Parameters are toolkit strings, handed over as UTF-8 texts.
    virtual uint32_t logMessageNumWithUStrings(uint32_t number, const IORXStringArray& params,
                                               int32_t severity) = 0;
    // One free text line (system encoding).
    virtual void logMessageString(const char* text, int32_t severity) = 0;
    // Dumps a feature: its type, coordinate system, attributes and geometry;
    // at most `maxListEntries` entries of each list attribute are written.
    virtual void logFeature(const IORXFeature& feature, int32_t severity, int32_t maxListEntries) = 0;
    // While silent, messages are still recorded but no line is written.
    virtual void setSilent(bool silent) = 0;
    virtual bool isSilent() const = 0;
    // Mode 0 writes every message; mode 1 writes only errors and worse (a
    // caller that reads through another format keeps its chatter out).
    // Every message is recorded in either mode.
    virtual int32_t getMessageMode() const = 0;
    virtual void setMessageMode(int32_t mode) = 0;
};
