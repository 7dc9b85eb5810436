/*
 * Counts finished work and reports the total and the average rate since construction, not the rate
 * since the last line. tick() reads the clock only when the total is a multiple of 256, unless the
 * interval is zero.
 */
#include "progress.h"

#include <cstdio>
#include <ostream>

namespace orxtranslate {

Progress::Progress(std::ostream& out, std::string what, Clock::duration interval)
    : out_(out), what_(std::move(what)), interval_(interval), start_(Clock::now()), last_(start_)
{
}

void Progress::tick(uint64_t count)
{
    count_ += count;
    // Looking at the clock every feature would cost more than the count.
    if ((count_ & 0xFF) != 0 && interval_ > Clock::duration::zero())
        return;
    const Clock::time_point now = Clock::now();
    if (now - last_ >= interval_)
        report(now);
}

void Progress::finish()
{
    // A run too short for a progress line ends without a closing one.
    if (reported_)
        report(Clock::now());
}

void Progress::report(Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - start_).count();
    char line[160];
    // The rate falls back to 0 when no time has passed.
    std::snprintf(line, sizeof line, "orx-translate: %llu %s in %.1f s (%.0f per second)\n",
                  static_cast<unsigned long long>(count_), what_.c_str(), seconds,
                  seconds > 0 ? static_cast<double>(count_) / seconds : 0.0);
    out_ << line << std::flush;
    last_ = now;
    reported_ = true;
}

}  // namespace orxtranslate
