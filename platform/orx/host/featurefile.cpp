/*
 * Reads and writes features as text files with one JSON object per line, leaving the JSON itself
 * to FeatureLineReader and FeatureLineWriter. The reader takes its lines through in_, which points
 * at its own file_ or at a stream lent by the caller; null means nothing is open. Failures in
 * either class pass through a fail method that words the message, hands it to report and returns
 * the message number. Opening first closes what was open and restarts the count.
 */
#include "orx/host/featurefile.h"

#include "orx/host/featurejson.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmessages.h"
#include "orx/iorxfeature.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orxhost {

namespace {

// A HostLogFile gets the number and its parameters, another log gets the finished text, and
// without a log the returned number is the only sign.
uint32_t report(IORXLogFile* log, uint32_t number, std::vector<std::string> params, const std::string& text)
{
    if (auto* host = dynamic_cast<HostLogFile*>(log))
        host->logNumbered(number, kORXError, std::move(params));
    else if (log)
        log->logMessageString(text.c_str(), kORXError);
    return number;
}

std::string reason()
{
    // Both callers set errno to 0 before opening, so a value left by an earlier call is not given
    // as the reason.
    return errno ? std::strerror(errno) : "unknown reason";
}

}  // namespace

uint32_t FeatureFileReader::fail(uint32_t number, std::string what)
{
    if (number == kMsgFeatureFileBadLine) {
        error_ = "Feature file `" + path_ + "', line " + std::to_string(line_) + ": " + what;
        return report(log_, number, {path_, std::to_string(line_), what}, error_);
    }
    error_ = "Feature file `" + path_ + "' could not be read: " + what;
    return report(log_, number, {path_, what}, error_);
}

uint32_t FeatureFileReader::open(const char* path, const IORXStringArray&)
{
    return open(std::string(path ? path : ""));
}

uint32_t FeatureFileReader::open(const std::string& path)
{
    close();
    path_ = path;
    line_ = 0;
    errno = 0;
    // A folder opens as a file that reads nothing.
    std::error_code ec;
    // The error_code form does not throw when the check itself fails; the open below then reports
    // the problem.
    if (std::filesystem::is_directory(path, ec))
        return fail(kMsgFeatureFileUnreadable, "it is a folder");
    file_.open(path, std::ios::binary);
    if (!file_)
        return fail(kMsgFeatureFileUnreadable, reason());
    in_ = &file_;
    return 0;
}

uint32_t FeatureFileReader::open(std::istream& in, const std::string& name)
{
    close();
    path_ = name;
    line_ = 0;
    in_ = &in;
    return 0;
}

uint32_t FeatureFileReader::read(IORXFeature& feature, uint32_t& endOfData)
{
    endOfData = 0;
    schema_ = false;
    if (!in_)
        return fail(kMsgFeatureFileUnreadable, "it is not open");
    while (std::getline(*in_, text_)) {
        // Blank lines are counted too, so the number in a message is the line's real place in the
        // file.
        ++line_;
        std::string_view text = text_;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (text.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        const std::optional<std::string_view> schema = schemaFeatureOf(text);
        std::string error;
        if (!lines_.read(schema ? *schema : text, feature, error))
            return fail(kMsgFeatureFileBadLine, error);
        // Set only after a successful read, so a schema line that fails leaves readSchema() false.
        schema_ = schema.has_value();
        return 0;
    }
    // getline also stops on a read error, which must not pass for the end of the data.
    if (in_->bad())
        return fail(kMsgFeatureFileUnreadable, "reading failed");
    endOfData = 1;
    return 0;
}

uint32_t FeatureFileReader::close()
{
    if (file_.is_open())
        file_.close();
    // Drops the end-of-file or failure state. A lent stream is only let go here, not closed.
    file_.clear();
    in_ = nullptr;
    return 0;
}

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kSchemaKey = "\"schema\"";

// Drops the blanks at the front; false when `text` then does not start
// with `word`, which is dropped too otherwise.
bool take(std::string_view& text, std::string_view word)
{
    const size_t start = text.find_first_not_of(kBlanks);
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
    if (!text.starts_with(word))
        return false;
    text.remove_prefix(word.size());
    return true;
}

}  // namespace

std::optional<std::string_view> schemaFeatureOf(std::string_view line)
{
    // The view is this function's own copy, so a failed match costs the caller nothing. {"schema":
    // {"a":1}} comes out as {"a":1}.
    if (!take(line, "{") || !take(line, kSchemaKey) || !take(line, ":"))
        return std::nullopt;
    const size_t end = line.find_last_not_of(kBlanks);
    if (end == std::string_view::npos || line[end] != '}')
        return std::nullopt;
    // Cuts off the outer closing brace. For {"schema":} nothing is left, and the answer is an
    // empty view, which still marks a schema line.
    line = line.substr(0, end);
    const size_t start = line.find_first_not_of(kBlanks);
    const size_t last = line.find_last_not_of(kBlanks);
    return start == std::string_view::npos ? line.substr(0, 0) : line.substr(start, last - start + 1);
}

uint32_t FeatureFileWriter::fail(std::string what)
{
    const std::string text = "Feature file `" + path_ + "' could not be written: " + what;
    return report(log_, kMsgFeatureFileUnwritable, {path_, what}, text);
}

uint32_t FeatureFileWriter::open(const char* path, const IORXStringArray&)
{
    return open(std::string(path ? path : ""));
}

uint32_t FeatureFileWriter::open(const std::string& path)
{
    // Closing precedes the change of path_, so trouble completing the previous file is reported
    // under that file's name.
    close();
    path_ = path;
    written_ = 0;
    errno = 0;
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_)
        return fail(reason());
    return 0;
}

uint32_t FeatureFileWriter::write(IORXFeature& feature)
{
    if (!out_.is_open())
        return fail("it is not open");
    out_ << lines_.line(feature) << '\n';
    if (!out_)
        return fail("writing failed");
    ++written_;
    return 0;
}

uint32_t FeatureFileWriter::close()
{
    if (!out_.is_open())
        return 0;
    // Closing flushes what is still buffered, so a full disk may show only here.
    out_.close();
    if (out_.fail())
        return fail("completing the file failed");
    return 0;
}

}  // namespace orxhost
