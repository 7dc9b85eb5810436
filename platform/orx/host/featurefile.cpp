#include "orx/host/featurefile.h"

#include "orx/host/featurejson.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmessages.h"
#include "orx/iorxfeature.h"

#include <cerrno>
#include <cstring>

namespace orxhost {

namespace {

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
    in_.open(path, std::ios::binary);
    if (!in_)
        return fail(kMsgFeatureFileUnreadable, reason());
    return 0;
}

uint32_t FeatureFileReader::read(IORXFeature& feature, uint32_t& endOfData)
{
    endOfData = 0;
    if (!in_.is_open())
        return fail(kMsgFeatureFileUnreadable, "it is not open");
    std::string text;
    while (std::getline(in_, text)) {
        ++line_;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::string error;
        if (!featureFromJsonLine(text, feature, error))
            return fail(kMsgFeatureFileBadLine, error);
        return 0;
    }
    if (in_.bad())
        return fail(kMsgFeatureFileUnreadable, "reading failed");
    endOfData = 1;
    return 0;
}

uint32_t FeatureFileReader::close()
{
    if (in_.is_open())
        in_.close();
    in_.clear();
    return 0;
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
    out_.close();
    if (out_.fail())
        return fail("completing the file failed");
    return 0;
}

}  // namespace orxhost
