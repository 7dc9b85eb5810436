/*
 * Caps repeated messages by counting admissions per number; both log overloads pass through admit,
 * so they share their counts with callers that log for themselves.
 */
#include "core/messagelimiter.h"

#include "orx/iorxlogfile.h"

bool MessageLimiter::admit(uint32_t number)
{
    uint32_t& seen = counts_[number];
    // Refusals are not counted: with a limit of 5, the sixth call answers false and the count
    // stays 5.
    if (seen >= limit_)
        return false;
    ++seen;
    return true;
}

bool MessageLimiter::log(uint32_t number, int32_t severity, const IORXStringArray& params)
{
    if (!admit(number))
        return false;
    // Without a log file the message still uses up one admission and the answer is true.
    if (log_)
        log_->logMessageNumWithParams(number, params, severity);
    return true;
}

bool MessageLimiter::log(uint32_t number, int32_t severity)
{
    if (!admit(number))
        return false;
    if (log_)
        log_->logMessageNum(number, severity);
    return true;
}

uint32_t MessageLimiter::count(uint32_t number) const
{
    // Looking up with find keeps a mere question from adding an entry.
    const auto it = counts_.find(number);
    return it == counts_.end() ? 0 : it->second;
}
