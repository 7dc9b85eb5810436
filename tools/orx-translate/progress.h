// A progress line on standard error while a long translation runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace orxtranslate {

class Progress {
public:
    using Clock = std::chrono::steady_clock;

    // `what` names the work ("features read"); a line is written at most
    // every `interval`, the first one only after the run has lasted that long.
    Progress(std::ostream& out, std::string what, Clock::duration interval = std::chrono::seconds(5));

    void tick(uint64_t count = 1);
    // The closing line, written only when progress lines were.
    void finish();
    uint64_t count() const { return count_; }

private:
    void report(Clock::time_point now);

    std::ostream& out_;
    std::string what_;
    Clock::duration interval_;
    Clock::time_point start_;
    Clock::time_point last_;
    uint64_t count_ = 0;
    bool reported_ = false;
};

}  // namespace orxtranslate
