/*
 * Holds the host's objects in process-wide atomic pointers and builds message logging and mapping
 * lookups on them. LogFile and MappingFile each have a short form that reads the current pointer
 * and passes it to the form taking an explicit object, which copes with null. Toolkit strings
 * cross to the host's text types through the adaptors.
 */
#include "orx/orxpluginutil.h"

#include "orx/iorxlogfile.h"
#include "orx/iorxmappingfile.h"
#include "orx/orxustringarrayadaptor.h"

#include "wyn/encoding.h"

#include <atomic>

namespace {

// Borrowed pointers: nothing here deletes them, so the objects must outlive their use. Each store
// is atomic by itself, but reset() clears the three one after another.
std::atomic<IORXLogFile*> gLogFile{nullptr};
std::atomic<IORXMappingFile*> gMappingFile{nullptr};
std::atomic<ORXGeometryTools*> gGeometryTools{nullptr};

}  // namespace

IORXLogFile* ORXPluginStatics::logFile()
{
    return gLogFile.load();
}
void ORXPluginStatics::setLogFile(IORXLogFile* log)
{
    gLogFile = log;
}
IORXMappingFile* ORXPluginStatics::mappingFile()
{
    return gMappingFile.load();
}
void ORXPluginStatics::setMappingFile(IORXMappingFile* mapping)
{
    gMappingFile = mapping;
}
ORXGeometryTools* ORXPluginStatics::geometryTools()
{
    return gGeometryTools.load();
}
void ORXPluginStatics::setGeometryTools(ORXGeometryTools* tools)
{
    gGeometryTools = tools;
}

void ORXPluginStatics::reset()
{
    gLogFile = nullptr;
    gMappingFile = nullptr;
    gGeometryTools = nullptr;
}

MessagePack::MessagePack(uint32_t number_, int32_t severity_, std::initializer_list<wyn::ex::UString> params_)
    : number(number_), severity(severity_), params(params_)
{
}

uint32_t LogFile::log(const MessagePack& message)
{
    return log(ORXPluginStatics::logFile(), message);
}

uint32_t LogFile::log(IORXLogFile* log, const MessagePack& message)
{
    if (log) {
        ORXUStringArrayAdaptor params(message.params);
        log->logMessageNumWithUStrings(message.number, params, message.severity);
    }
    // The answer rests on the severity alone, so an error returns its number even when there is no
    // log to write to.
    return message.severity == kORXError ? message.number : 0;
}

std::string MappingFile::prefixKeyword(const std::string& prefix, const std::string& name)
{
    // With prefix "A", both "b" and "_b" give "A_b"; an empty name gives "A_".
    if (!name.empty() && name.front() == '_')
        return prefix + name;
    return prefix + "_" + name;
}

bool MappingFile::fetch(const std::string& keyword, wyn::ex::UString& value)
{
    return fetch(ORXPluginStatics::mappingFile(), keyword, value);
}

bool MappingFile::fetch(IORXMappingFile* mapping, const std::string& keyword, wyn::ex::UString& value)
{
    if (!mapping)
        return false;
    // The host fills a local string first, so value stays untouched when the keyword is absent.
    ORXUStringAdaptor text;
    if (!mapping->fetchKeywordValue(keyword.c_str(), text))
        return false;
    value = text.ustring();
    return true;
}

wyn::ex::UString ORXUStringAdaptor::ustring() const
{
    return wyn::ex::UString::lossyFrom(text_, wyn::ex::Encoding::System);
}
