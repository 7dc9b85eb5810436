// Numbered messages and error reporting.  Every diagnostic of the plug-in
// reaches the user through the host's log file; a failing operation logs an
// error and returns that message's number as its status, so that logging
// and failing are one statement:
//
//   return logNumberedMessage(log, kORXError, 901800);
//
// core/status.h states the status rule.
#pragma once

#include "orx/iorxlogfile.h"

#include "com/ptr.h"
#include "com/types.h"
#include "com/unknown.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_set>

// Logs a message with exactly eight parameters (the unused ones empty).
// Returns the number when the severity is an error, otherwise 0.  A null
// log file logs nothing but gives the same answer.
uint32_t logNumberedMessage(IORXLogFile* log, int32_t severity, uint32_t number, std::string p1 = {},
                            std::string p2 = {}, std::string p3 = {}, std::string p4 = {},
                            std::string p5 = {}, std::string p6 = {}, std::string p7 = {},
                            std::string p8 = {});
uint32_t logNumberedMessageU(IORXLogFile* log, int32_t severity, uint32_t number, wyn::ex::UString p1 = {},
                             wyn::ex::UString p2 = {}, wyn::ex::UString p3 = {}, wyn::ex::UString p4 = {},
                             wyn::ex::UString p5 = {}, wyn::ex::UString p6 = {}, wyn::ex::UString p7 = {},
                             wyn::ex::UString p8 = {});

// Logs a message with exactly the parameters given, for the messages whose
// text counts them.  Answers as logNumberedMessage.
uint32_t logMessageWithParams(IORXLogFile* log, int32_t severity, uint32_t number,
                              std::initializer_list<std::string_view> params);

// The most list entries a feature dump shows.
inline constexpr int32_t kFeatureDumpListEntries = 20;

// One line at severity 2: the message, "   File: ", the path, "   Line #: "
// and the line number.
void logErrorWithLocation(IORXLogFile* log, const std::string& message, const char* path, int line);

// "Error occurred using <call>. HRESULT = <hr as a signed decimal>."
std::string comErrorMessage(const char* call, HRESULT hr);
inline constexpr const char* kNullPointerMessage = "NULL pointer check failed.";

// Logs the null-pointer error with the caller's place and answers 1, for a
// step that fails on an object it could not make or get.
[[nodiscard]] uint32_t reportNullPointer(IORXLogFile* log,
                                         std::source_location where = std::source_location::current());

#define GEODB_LOG_COM_ERROR(log, call, hr)                                                                   \
    logErrorWithLocation((log), comErrorMessage((call), (hr)), __FILE__, __LINE__)
#define GEODB_LOG_NULL_POINTER(log) logErrorWithLocation((log), kNullPointerMessage, __FILE__, __LINE__)

// The error description a failed object left for an interface: its error
// records' first record when there are any, otherwise the thread's error
// object; empty when there is none.  Reading it clears the thread's error
// object.
std::string getComErrorTextOf(IUnknown* object, REFIID iid);
wyn::ex::UString getComErrorTextUOf(IUnknown* object, REFIID iid);

template <class I>
std::string getComErrorText(com::Ptr<I> object, REFIID iid)
{
    return getComErrorTextOf(object.GetInterfacePtr(), iid);
}

template <class I>
wyn::ex::UString getComErrorTextU(com::Ptr<I> object, REFIID iid)
{
    return getComErrorTextUOf(object.GetInterfacePtr(), iid);
}

// Repeated row-level warnings are logged once per key (for example the
// table name, "." and the message number).  Answers as logNumberedMessage.
std::string onceKey(const std::string& name, uint32_t number);
uint32_t logNumberedMessageOnce(std::unordered_set<std::string>& loggedKeys, const std::string& key,
                                IORXLogFile* log, int32_t severity, uint32_t number, std::string p1 = {},
                                std::string p2 = {}, std::string p3 = {}, std::string p4 = {},
                                std::string p5 = {}, std::string p6 = {}, std::string p7 = {},
                                std::string p8 = {});
