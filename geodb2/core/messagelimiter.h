// Logs a repeated message at most a fixed number of times per message
// number, so that a warning about every row of a large table shows only the
// first few times.  The settings records of readers and writers carry one.
#pragma once

#include <cstdint>
#include <map>

class IORXLogFile;
class IORXStringArray;

class MessageLimiter {
public:
    static constexpr uint32_t kDefaultLimit = 5;

    explicit MessageLimiter(IORXLogFile* log, uint32_t limit = kDefaultLimit) : log_(log), limit_(limit) {}

    // Counts the number and answers true while it has been admitted fewer
    // than `limit` times; the caller then logs the message itself.
    bool admit(uint32_t number);
    // Logs the message through the limiter's log file when admitted;
    // answers whether it was logged.
    bool log(uint32_t number, int32_t severity, const IORXStringArray& params);
    bool log(uint32_t number, int32_t severity);

    // How many times the number has been admitted so far.
    [[nodiscard]] uint32_t count(uint32_t number) const;
    [[nodiscard]] uint32_t limit() const noexcept { return limit_; }
    IORXLogFile* logFile() const noexcept { return log_; }

private:
    IORXLogFile* log_;
    uint32_t limit_;
    std::map<uint32_t, uint32_t> counts_;
};
