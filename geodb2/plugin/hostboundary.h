// The plug-in's boundary with the host: no exception leaves a call the host
// makes.  Each reader, writer and library entry point runs its work through
// guardHostCall, which turns an escaping exception into numbered message
// kHostCallStopped (what stopped, and the error) and the call's failure
// value.  The call's name is also a fault point that throws, so that tests
// can make each entry point fail from inside.
#pragma once

#include "core/numberedmessages.h"

#include "com/comerror.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

class IORXLogFile;

// What a reader or writer call answers the host when it fails without a
// message number of its own to give: open, read and write always, and any
// call that an escaping exception stopped.
inline constexpr uint32_t kHostFailure = 1;

// Throws the COM error armed for the fault point `call`, if any.
void throwArmedHostFault(std::string_view call);
// Logs kHostCallStopped for an exception that reached the host boundary.
void reportEscapedException(IORXLogFile* log, const std::string& stopped, const std::string& error);

// Runs `body` and gives its result; an exception it throws is reported,
// naming what stopped by `stopped()` and a COM error as one of `object`,
// and gives `failure` instead.
template <class Result, class Stopped, class Body>
Result guardNamedHostCall(IORXLogFile* log, std::string_view call, const char* object, Stopped&& stopped,
                          Result failure, Body&& body) noexcept
{
    try {
        try {
            throwArmedHostFault(call);
            return body();
        } catch (const CAtlException& caught) {
            reportEscapedException(log, stopped(), comErrorMessage(object, caught.m_hr));
        } catch (const std::exception& caught) {
            reportEscapedException(log, stopped(), caught.what());
        } catch (...) {
            reportEscapedException(log, stopped(), "an exception of unknown type");
        }
    } catch (...) {
        // No memory left even for the message: the failure value still
        // reaches the host.
    }
    return failure;
}

template <class Result, class Body>
Result guardHostCall(IORXLogFile* log, const char* call, const char* object, Result failure,
                     Body&& body) noexcept
{
    return guardNamedHostCall(
        log, call, object, [call] { return std::string(call); }, failure, body);
}
