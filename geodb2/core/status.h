// Statuses.  Inside the plug-in an operation answers a status: 0 for
// success, anything else for failure.  A failure is the number of the error
// message the operation logged (logNumberedMessage answers it, so that
// logging and failing are one statement), or 1 where the message was logged
// below or nothing is logged.  Callers test a status against 0 only and pass
// it up as it is.
//
// Some operations answer only 0 or 1 whatever failed below them, because
// their callers or the host read the value.  They reduce the status of what
// they called with failedAsOne, which says: the message is already logged,
// this operation answers 1.  Nowhere else is a status reduced.  At the host
// boundary, a call that stops on an escaping exception answers the host's
// failure value, kHostFailure (plugin/hostboundary.h).
//
// A true/false answer or flag is a bool, never a status.
#pragma once

#include <cstdint>

// The failure of an operation that answers only 0 or 1.
inline constexpr uint32_t kFailedAsOne = 1;

// 0 for a status of 0; otherwise kFailedAsOne, the message having been
// logged where the failure happened.
[[nodiscard]] constexpr uint32_t failedAsOne(uint32_t status) noexcept
{
    return status == 0 ? 0 : kFailedAsOne;
}
