// Feature files: one JSON object per feature per line (see featurejson.h).
// Blank lines are skipped.  A line {"schema": <feature>} holds the schema
// feature of a feature type, written before its features.  The reader and
// writer are also the host's format of that kind, so a session can open
// them by name.
#pragma once

#include "orx/host/featurejson.h"
#include "orx/iorxformat.h"

#include <cstdint>
#include <fstream>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

class IORXLogFile;

namespace orxhost {

class FeatureFileReader final : public IORXFormatReader {
public:
    // Problems are logged there (numbered host messages naming the file and
    // the line) when given.
    explicit FeatureFileReader(IORXLogFile* log = nullptr) : log_(log) {}

    // 0, or the number of the message logged.
    uint32_t open(const char* path, const IORXStringArray& params) override;
    // Reads the next feature into `feature`; endOfData 1 after the last.  A
    // line that is no feature fails the read with its message; the next
    // read goes on after it.
    uint32_t read(IORXFeature& feature, uint32_t& endOfData) override;
    uint32_t close() override;

    uint32_t open(const std::string& path);
    // Reads from a stream the caller keeps open (standard input), named
    // `name` in messages.
    uint32_t open(std::istream& in, const std::string& name);
    int lineNumber() const noexcept { return line_; }
    const std::string& lastError() const noexcept { return error_; }
    // Whether the last feature read came from a schema line.
    bool readSchema() const noexcept { return schema_; }

private:
    uint32_t fail(uint32_t number, std::string what);

    IORXLogFile* log_;
    std::string path_;
    std::ifstream file_;
    std::istream* in_ = nullptr;
    std::string text_;
    FeatureLineReader lines_;
    int line_ = 0;
    bool schema_ = false;
    std::string error_;
};

// The feature object of a schema line; nothing for any other line.
std::optional<std::string_view> schemaFeatureOf(std::string_view line);

class FeatureFileWriter final : public IORXFormatWriter {
public:
    explicit FeatureFileWriter(IORXLogFile* log = nullptr) : log_(log) {}

    uint32_t open(const char* path, const IORXStringArray& params) override;
    uint32_t write(IORXFeature& feature) override;
    // Completes the file; 0, or the number of the message logged.
    uint32_t close() override;

    uint32_t open(const std::string& path);
    uint64_t written() const noexcept { return written_; }

private:
    uint32_t fail(std::string what);

    IORXLogFile* log_;
    std::string path_;
    std::ofstream out_;
    FeatureLineWriter lines_;
    uint64_t written_ = 0;
};

}  // namespace orxhost
