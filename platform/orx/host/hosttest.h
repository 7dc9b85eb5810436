// Test helpers over the host stand-in (header only; include it from tests).
//
//   EXPECT_TRUE(orxhost::test::logged(log, 901800, kORXError, {"a", "b"}));
//
// matches a numbered message of that number and severity whose parameters
// begin with the given ones, every further parameter being empty (so the
// eight-entry lists of the plug-in match a short expectation).
#pragma once

#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"

#include "com/live.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace orxhost::test {

inline bool paramsMatch(const std::vector<std::string>& recorded, const std::vector<std::string>& expected)
{
    if (recorded.size() < expected.size())
        return false;
    for (std::size_t i = 0; i < recorded.size(); ++i)
        if (recorded[i] != (i < expected.size() ? expected[i] : std::string()))
            return false;
    return true;
}

inline std::string describe(const HostLogFile& log)
{
    std::ostringstream out;
    out << "recorded:";
    for (const LogRecord& r : log.records()) {
        out << "\n  [" << r.severity << "] ";
        if (r.kind == LogRecord::kNumbered) {
            out << r.number << " (";
            for (std::size_t i = 0; i < r.params.size(); ++i)
                out << (i ? ", " : "") << '"' << r.params[i] << '"';
            out << ")";
        } else {
            out << r.text;
        }
    }
    return out.str();
}

inline ::testing::AssertionResult logged(const HostLogFile& log, uint32_t number, int32_t severity,
                                         std::vector<std::string> params = {}, bool checkParams = true)
{
    for (const LogRecord* r : log.messages(number))
        if (r->severity == severity && (!checkParams || paramsMatch(r->params, params)))
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no message " << number << " at severity " << severity
                                         << " with those parameters; " << describe(log);
}

// Any message of that number and severity, whatever its parameters.
inline ::testing::AssertionResult loggedNumber(const HostLogFile& log, uint32_t number, int32_t severity)
{
    return logged(log, number, severity, {}, false);
}

inline ::testing::AssertionResult loggedText(const HostLogFile& log, std::string_view text, int32_t severity)
{
    for (const LogRecord& r : log.records())
        if (r.kind == LogRecord::kText && r.severity == severity && r.text == text)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no text line \"" << text << "\" at severity " << severity << "; " << describe(log);
}

inline HostMappingFile mappingFile(std::initializer_list<std::string_view> lines, IORXLogFile* log = nullptr)
{
    return HostMappingFile::fromLines(lines, log);
}

// Live counters that are not zero ("host features" and the like, and COM
// objects), for a check inside a test.
inline std::vector<std::pair<std::string, long>> liveObjects()
{
    return com::liveCounters().nonZero();
}

}  // namespace orxhost::test
