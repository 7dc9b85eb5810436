// The host's log file.  It records every message (numbered ones with their
// number, severity and parameters; text lines; feature dumps) for tests,
// and writes readable lines to a stream or a file:
//   "ERROR   970002: Mapping file `m.map', line 3: ..."
//   "WARNING Some free text"
#pragma once

#include "orx/iorxlogfile.h"

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <string>
#include <vector>

namespace orxhost {

struct LogRecord {
    enum Kind { kNumbered, kText, kFeature };
    Kind kind = kNumbered;
    uint32_t number = 0;  // numbered messages
    int32_t severity = 0;
    std::vector<std::string> params;  // UTF-8, as many as were given
    bool fromUStrings = false;        // logged through logMessageNumWithUStrings
    std::string text;                 // the readable text (UTF-8)
};

class HostLogFile final : public IORXLogFile {
public:
    // Lines go to `out` when given (nothing is written otherwise).
    explicit HostLogFile(std::ostream* out = nullptr);
    // Lines are appended to the file; false when it cannot be opened.
    bool openFile(const std::string& path);

    uint32_t logMessageNum(uint32_t number, int32_t severity) override;
    uint32_t logMessageNumWithParams(uint32_t number, const IORXStringArray& params,
                                     int32_t severity) override;
    uint32_t logMessageNumWithUStrings(uint32_t number, const IORXStringArray& params,
                                       int32_t severity) override;
    void logMessageString(const char* text, int32_t severity) override;
    void logFeature(const IORXFeature& feature, int32_t severity, int32_t maxListEntries) override;
    void setSilent(bool silent) override { silent_ = silent; }
    bool isSilent() const override { return silent_; }
    int32_t getMessageMode() const override { return messageMode_; }
    void setMessageMode(int32_t mode) override { messageMode_ = mode; }

    // Host code logs its own messages here (UTF-8 parameters).
    uint32_t logNumbered(uint32_t number, int32_t severity, std::vector<std::string> params);

    const std::vector<LogRecord>& records() const noexcept { return records_; }
    // Numbered records of that number, oldest first.
    std::vector<const LogRecord*> messages(uint32_t number) const;
    const LogRecord* lastMessage(uint32_t number) const;
    std::size_t count(uint32_t number) const { return messages(number).size(); }
    // Text lines (free text and dump lines) of the records, in order.
    std::vector<std::string> textLines() const;
    // Every line written or that would have been written, in order.
    const std::vector<std::string>& lines() const noexcept { return lines_; }
    // Highest severity recorded, -1 when nothing was.
    int32_t worstSeverity() const;
    void clear();

    static const char* severityWord(int32_t severity);

private:
    uint32_t recordNumbered(uint32_t number, int32_t severity, std::vector<std::string> params,
                            bool ustrings);
    void write(int32_t severity, const std::string& text);

    std::ostream* out_;
    std::ofstream file_;
    std::vector<LogRecord> records_;
    std::vector<std::string> lines_;
    bool silent_ = false;
    int32_t messageMode_ = 0;
};

// The lines a feature dump consists of (UTF-8).
std::vector<std::string> featureDumpLines(const IORXFeature& feature, int32_t maxListEntries);

}  // namespace orxhost
