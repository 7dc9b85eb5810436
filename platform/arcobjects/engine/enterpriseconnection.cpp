/*
 * Turns connection properties, given as a property set or read from a small text file, into the
 * settings for a PostgreSQL connection and the point in the geodatabase's history to read at.
 * readConnectionFile makes a property set from NAME=value lines, and connectionFromProperties
 * interprets such a set, so a file and a caller's own properties follow the same rules. Values
 * pass through propertyText, which gives each VARIANT one text form. Property names are matched
 * exactly, in capitals.
 */
#include "arcobjects/engine/enterpriseconnection.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/fdoerrors.h"
#include "com/oledate.h"
#include "com/variant.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace aoengine {

namespace {

constexpr const char* kFileHeader = "[geodatabase connection]";
constexpr const char16_t* kPassword = u"PASSWORD";
// A connection file is a few lines; anything longer is no connection file.
constexpr std::streamoff kMaxFileBytes = 64 * 1024;

using Entries = std::vector<std::pair<std::u16string, com::Variant>>;

// The first entry of a name wins. The pointer leads into the entries, so they must outlive it and
// not be changed meanwhile.
const com::Variant* find(const Entries& entries, std::u16string_view name)
{
    for (const auto& [key, value] : entries)
        if (key == name)
            return &value;
    return nullptr;
}

// A property that is missing, null or without a text form gives an empty string, so callers treat
// all three as not given.
std::string property(const Entries& entries, std::u16string_view name)
{
    const com::Variant* value = find(entries, name);
    if (!value)
        return {};
    return propertyText(*value).value_or(std::string());
}

bool allDigits(std::string_view text)
{
    // Empty text must be refused separately, as the loop would find nothing wrong with it.
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// INSTANCE: "5432", "...:5432" or "...:host,5432".
bool readInstance(std::string_view instance, PgConnectionSettings& settings)
{
    // Only what follows the last colon counts. "a:b:host,5432" leaves "host,5432", which sets the
    // host to "host" and the port to "5432"; "a:5432" and ",5432" set the port and leave the host
    // as it was.
    size_t colon = instance.rfind(':');
    std::string_view last = colon == std::string_view::npos ? instance : instance.substr(colon + 1);
    size_t comma = last.find(',');
    if (comma != std::string_view::npos) {
        if (comma > 0)
            settings.host = std::string(last.substr(0, comma));
        last = last.substr(comma + 1);
    }
    if (!allDigits(last))
        return false;
    settings.port = std::string(last);
    return true;
}

std::string trim(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    return text.substr(first);
}

}  // namespace

// Null gives an empty string, while a value that has no text form gives no result, so a caller can
// tell the two apart.
std::optional<std::string> propertyText(const VARIANT& value)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return std::string();
    if (value.vt == VT_DATE) {
        SYSTEMTIME time;
        if (!VariantTimeToSystemTime(value.date, &time))
            return std::nullopt;
        char text[40];
        // Dates get a fixed form that does not depend on the locale. The time is written unchanged
        // and labelled as UTC: the date value 2.5 becomes "1900-01-01 12:00:00.000+00".
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u+00", time.wYear, time.wMonth,
                      time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
        return std::string(text);
    }
    com::Variant converted;
    if (FAILED(VariantChangeType(converted.out(), &value, 0, VT_BSTR)))
        return std::nullopt;
    return utf8(view(converted.bstrVal));
}

HRESULT connectionFromProperties(IPropertySet* properties, EnterpriseConnection& out)
{
    if (!properties)
        return fail(E_POINTER, "no connection properties");
    Entries entries;
    if (HRESULT hr = readProperties(properties, entries); FAILED(hr))
        return hr;
    // Starts from a fresh result, so nothing from an earlier connection stays in it.
    out = EnterpriseConnection{};
    out.settings.host = property(entries, u"SERVER");
    std::string instance = property(entries, u"INSTANCE");
    // Read after SERVER, so a host named in INSTANCE replaces the one from there. Without an
    // INSTANCE the port keeps its default.
    if (!instance.empty() && !readInstance(instance, out.settings))
        return fail(E_INVALIDARG, "the INSTANCE " + instance + " names no port");
    out.settings.database = property(entries, u"DATABASE");
    out.osAuthentication = property(entries, u"AUTHENTICATION_MODE") == "OSA";
    // With operating system authentication, a user or password among the properties is ignored.
    if (!out.osAuthentication) {
        out.settings.user = property(entries, u"USER");
        out.settings.password = property(entries, kPassword);
    }

    std::string version = property(entries, u"VERSION");
    std::string marker = property(entries, u"HISTORICAL_NAME");
    const com::Variant* moment = find(entries, u"HISTORICAL_TIMESTAMP");
    // A version name comes before a marker, and a marker before a timestamp. With none of the
    // three the version DEFAULT is read; with a marker and a timestamp the marker is used.
    if (!version.empty() || (marker.empty() && !moment)) {
        out.readPoint = ReadPointKind::Version;
        out.readPointName = version.empty() ? "DEFAULT" : version;
    } else if (!marker.empty()) {
        out.readPoint = ReadPointKind::HistoricalMarker;
        out.readPointName = marker;
    } else {
        std::optional<std::string> text = propertyText(*moment);
        // A timestamp that is present but null or empty is an error and does not fall back to
        // DEFAULT.
        if (!text || text->empty())
            return fail(E_INVALIDARG, "the HISTORICAL_TIMESTAMP cannot be read as a moment");
        out.readPoint = ReadPointKind::HistoricalMoment;
        out.readPointName = *text;
    }
    return S_OK;
}

// Looks at the first line alone, so a true result does not mean that the remaining lines can be
// read. A file that cannot be opened or is empty gives false.
bool isConnectionFile(const std::string& path)
{
    std::ifstream in(path);
    std::string first;
    return in && std::getline(in, first) && trim(first) == kFileHeader;
}

HRESULT readConnectionFile(const std::string& path, IPropertySet** properties)
{
    AOE_CHECK_OUT(properties);
    *properties = nullptr;
    // Opened at the end so that tellg gives the size before anything is read. Binary mode keeps
    // carriage returns, which trim removes from each line.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return fail(E_INVALIDARG, "the connection file " + path + " cannot be read");
    if (in.tellg() > kMaxFileBytes)
        return fail(E_INVALIDARG, "the connection file " + path + " is too long");
    in.seekg(0);
    std::string line;
    if (!std::getline(in, line) || trim(line) != kFileHeader)
        return fail(E_INVALIDARG, "the file " + path + " is no connection file");
    Entries entries;
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        // The first equals sign divides the line, so a value may contain more: "A = b=c" gives the
        // name "A" and the value "b=c". A line that starts with the sign has no name and is
        // refused.
        size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            return fail(E_INVALIDARG, "line " + std::to_string(number) + " of the connection file " + path +
                                          " is no NAME=value line");
        std::u16string name = utf16(trim(line.substr(0, equals)));
        if (name == kPassword)
            continue;  // passwords are not kept in files
        entries.emplace_back(name, com::Variant(std::u16string_view(utf16(trim(line.substr(equals + 1))))));
    }
    *properties = makePropertySet(entries).Detach();
    return S_OK;
}

}  // namespace aoengine
