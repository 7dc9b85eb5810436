#include "orx/host/hostlogfile.h"

#include "orx/host/featurejson.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttext.h"
#include "orx/iorxgeometry.h"

#include <algorithm>
#include <ostream>
#include <regex>

namespace orxhost {

namespace {

std::vector<std::string> paramsOf(const IORXStringArray& params, bool utf8)
{
    std::vector<std::string> out = toVector(params);
    if (!utf8)
        for (std::string& p : out)
            p = systemToUtf8(p);
    return out;
}

// Index of a list entry name ("a{3}.b" gives 3), or -1.
long listIndexOf(const std::string& name)
{
    static const std::regex entry(R"(^[^{]*\{([0-9]+)\}.*$)");
    std::smatch m;
    if (!std::regex_match(name, m, entry))
        return -1;
    try {
        return std::stol(m[1].str());
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

HostLogFile::HostLogFile(std::ostream* out) : out_(out) {}

bool HostLogFile::openFile(const std::string& path)
{
    file_.open(path, std::ios::app);
    if (!file_)
        return false;
    out_ = &file_;
    return true;
}

const char* HostLogFile::severityWord(int32_t severity)
{
    switch (severity) {
    case kORXInform: return "INFORM ";
    case kORXWarning: return "WARNING";
    case kORXError: return "ERROR  ";
    default: return "FATAL  ";
    }
}

void HostLogFile::write(int32_t severity, const std::string& text)
{
    const std::string line = std::string(severityWord(severity)) + " " + text;
    lines_.push_back(line);
    if (silent_ || (messageMode_ == 1 && severity < kORXError) || !out_)
        return;
    *out_ << line << '\n';
    out_->flush();
}

uint32_t HostLogFile::recordNumbered(uint32_t number, int32_t severity, std::vector<std::string> params,
                                     bool ustrings)
{
    LogRecord r;
    r.kind = LogRecord::kNumbered;
    r.number = number;
    r.severity = severity;
    r.fromUStrings = ustrings;
    r.text = std::to_string(number) + ": " + formatMessage(number, params);
    r.params = std::move(params);
    write(severity, r.text);
    records_.push_back(std::move(r));
    return severity >= kORXError ? number : 0;
}

uint32_t HostLogFile::logMessageNum(uint32_t number, int32_t severity)
{
    return recordNumbered(number, severity, {}, false);
}

uint32_t HostLogFile::logMessageNumWithParams(uint32_t number, const IORXStringArray& params,
                                              int32_t severity)
{
    return recordNumbered(number, severity, paramsOf(params, false), false);
}

uint32_t HostLogFile::logMessageNumWithUStrings(uint32_t number, const IORXStringArray& params,
                                                int32_t severity)
{
    return recordNumbered(number, severity, paramsOf(params, true), true);
}

uint32_t HostLogFile::logNumbered(uint32_t number, int32_t severity, std::vector<std::string> params)
{
    return recordNumbered(number, severity, std::move(params), true);
}

void HostLogFile::logMessageString(const char* text, int32_t severity)
{
    LogRecord r;
    r.kind = LogRecord::kText;
    r.severity = severity;
    r.text = systemToUtf8(text ? text : "");
    write(severity, r.text);
    records_.push_back(std::move(r));
}

void HostLogFile::logFeature(const IORXFeature& feature, int32_t severity, int32_t maxListEntries)
{
    LogRecord r;
    r.kind = LogRecord::kFeature;
    r.severity = severity;
    for (const std::string& line : featureDumpLines(feature, maxListEntries)) {
        write(severity, line);
        r.text += line;
        r.text += '\n';
    }
    records_.push_back(std::move(r));
}

std::vector<const LogRecord*> HostLogFile::messages(uint32_t number) const
{
    std::vector<const LogRecord*> out;
    for (const LogRecord& r : records_)
        if (r.kind == LogRecord::kNumbered && r.number == number)
            out.push_back(&r);
    return out;
}

const LogRecord* HostLogFile::lastMessage(uint32_t number) const
{
    const auto all = messages(number);
    return all.empty() ? nullptr : all.back();
}

std::vector<std::string> HostLogFile::textLines() const
{
    std::vector<std::string> out;
    for (const LogRecord& r : records_)
        if (r.kind == LogRecord::kText)
            out.push_back(r.text);
    return out;
}

int32_t HostLogFile::worstSeverity() const
{
    int32_t worst = -1;
    for (const LogRecord& r : records_)
        worst = std::max(worst, r.severity);
    return worst;
}

void HostLogFile::clear()
{
    records_.clear();
    lines_.clear();
}

std::vector<std::string> featureDumpLines(const IORXFeature& feature, int32_t maxListEntries)
{
    std::vector<std::string> lines;
    lines.push_back("+++++ Feature Type: `" + systemToUtf8(feature.getFeatureType()) + "'");
    if (*feature.getCoordSys())
        lines.push_back("Coordinate System: `" + systemToUtf8(feature.getCoordSys()) + "'");
    auto attributeLine = [&](const std::string& name, const char* type, const std::string& value) {
        const long index = listIndexOf(name);
        if (maxListEntries >= 0 && index >= maxListEntries)
            return;
        lines.push_back(std::string("Attribute(") + type + "): `" + name + "' has value `" + value + "'");
    };
    if (const auto* host = dynamic_cast<const HostFeature*>(&feature)) {
        for (const auto& a : host->attributes())
            attributeLine(systemToUtf8(a.name), a.value.isNull ? "null" : attributeTypeName(a.value.type),
                          a.value.type == kORXAttrBinary ? std::to_string(a.value.bytes.size()) + " bytes"
                                                         : valueAsUtf8(a.value));
        const ClassicShape& s = host->shape();
        if (!s.vertices.empty())
            lines.push_back("Coordinates: " + std::to_string(s.vertices.size()) + ", geometry type " +
                            std::to_string(s.type) + ", dimension " + std::to_string(s.dimension));
    } else {
        for (const auto& [name, text] : attributeTexts(feature))
            attributeLine(name, "text", text);
    }
    if (const IORXGeometry* g = feature.getGeometryConst())
        lines.push_back("Geometry: " + geometryText(*g));
    lines.push_back("+++++");
    return lines;
}

}  // namespace orxhost
