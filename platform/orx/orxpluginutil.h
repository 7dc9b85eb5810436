// The plug-in utility library: the plug-in-wide statics (log file, mapping
// file, geometry tools), logging a numbered message with toolkit-string
// parameters, mapping-file lookups with toolkit strings, and an adaptor
// that lets a host string fill a toolkit string.
#pragma once

#include "orx/orxapi.h"
#include "orx/orxsimplestring.h"

#include "wyn/ustring.h"
#include "wyn/ustringarray.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class IORXLogFile;
class IORXMappingFile;
class ORXGeometryTools;

// Process-wide objects of the plug-in, set by the host's entry calls.
class ORX_API ORXPluginStatics {
public:
    static IORXLogFile* logFile();
    static void setLogFile(IORXLogFile* log);
    static IORXMappingFile* mappingFile();
    static void setMappingFile(IORXMappingFile* mapping);
    static ORXGeometryTools* geometryTools();
    static void setGeometryTools(ORXGeometryTools* tools);
    // For tests: forget all of them.
    static void reset();
};

// A message number, its severity and its parameters (as many as given).
struct ORX_API MessagePack {
    MessagePack(uint32_t number, int32_t severity, std::initializer_list<wyn::ex::UString> params = {});
    uint32_t number;
    int32_t severity;
    wyn::ex::UStringArray params;
};

class ORX_API LogFile {
public:
    // Logs to the plug-in-wide log file (nothing when there is none).
    // Returns the number for an error, otherwise 0.
    static uint32_t log(const MessagePack& message);
    static uint32_t log(IORXLogFile* log, const MessagePack& message);
};

class ORX_API MappingFile {
public:
    // "<prefix>_<name>"; a name that already begins with "_" is appended.
    static std::string prefixKeyword(const std::string& prefix, const std::string& name);
    // The whole-keyword value from the plug-in-wide (or the given) mapping
    // file, read as system-encoding text; false when absent.
    static bool fetch(const std::string& keyword, wyn::ex::UString& value);
    static bool fetch(IORXMappingFile* mapping, const std::string& keyword, wyn::ex::UString& value);
};

// A host string whose bytes (system encoding) are also a toolkit string.
class ORX_API ORXUStringAdaptor final : public ORXSimpleString {
public:
    ORXUStringAdaptor() = default;
    wyn::ex::UString ustring() const;
};
