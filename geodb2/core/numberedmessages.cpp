/*
 * Writes numbered messages, and error lines that carry a source position, to the host's log, and
 * turns each numbered message's severity into the status a caller can return. The numbered loggers
 * differ in how they pack their parameters but share statusFor, so the status does not depend on
 * whether a log is there. The position loggers meet in logErrorWithLocation, which shortens the
 * path before writing. The COM readers fetch the description through one helper that uses up the
 * thread's error object, so a failure's text can be read only once.
 */
#include "core/numberedmessages.h"

#include "core/orxobsoletestringimp.h"
#include "core/superstring.h"

#include "orx/orxustringarrayadaptor.h"

#include "com/errorinfo.h"
#include "com/lcid.h"

#include "wyn/ustringarray.h"

#include <string_view>

namespace {

// Error 901800 gives 901800, while a warning with that number gives 0, the status of success.
uint32_t statusFor(int32_t severity, uint32_t number)
{
    return severity == kORXError ? number : 0;
}

// The description as a SuperString; see getComErrorTextOf.
SuperString getComErrorSuperString(IUnknown* object, REFIID iid)
{
    SuperString result;
    if (!object)
        return result;
    com::Ptr<ISupportErrorInfo> support;
    if (FAILED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) || !support)
        return result;
    if (FAILED(support->InterfaceSupportsErrorInfo(iid)))
        return result;
    com::Ptr<IErrorInfo> error;
    // GetErrorInfo answers S_FALSE, which FAILED lets through, when the thread has no error
    // object, so the pointer is tested too.
    if (FAILED(GetErrorInfo(0, &error)) || !error)
        return result;
    com::Ptr<IErrorRecords> records;
    if (SUCCEEDED(error->QueryInterface(IID_IErrorRecords, reinterpret_cast<void**>(&records))) && records) {
        ULONG count = 0;
        if (SUCCEEDED(records->GetRecordCount(&count)) && count > 0) {
            com::Ptr<IErrorInfo> first;
            // The thread's object stays in use as the fallback when record 0 cannot be read.
            if (SUCCEEDED(records->GetErrorInfo(0, GetUserDefaultLCID(), &first)) && first &&
                first.GetInterfacePtr() != error.GetInterfacePtr())
                error = first;
        }
    }
    (void)error->GetDescription(result.bstrOut());  // no description: the empty text
    return result;
}

}  // namespace

uint32_t logNumberedMessage(IORXLogFile* log, int32_t severity, uint32_t number, std::string p1,
                            std::string p2, std::string p3, std::string p4, std::string p5, std::string p6,
                            std::string p7, std::string p8)
{
    if (log) {
        ORXObsoleteStringArrayImp params;
        params.reserve(8);
        // Empty parameters are appended too, so p3 stays the third one even when p2 is empty.
        for (std::string* p : {&p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8})
            params.append(std::string_view(*p));
        log->logMessageNumWithParams(number, params, severity);
    }
    return statusFor(severity, number);
}

uint32_t logMessageWithParams(IORXLogFile* log, int32_t severity, uint32_t number,
                              std::initializer_list<std::string_view> params)
{
    if (log) {
        ORXObsoleteStringArrayImp list;
        for (std::string_view p : params)
            list.append(p);
        log->logMessageNumWithParams(number, list, severity);
    }
    return statusFor(severity, number);
}

uint32_t logNumberedMessageU(IORXLogFile* log, int32_t severity, uint32_t number, wyn::ex::UString p1,
                             wyn::ex::UString p2, wyn::ex::UString p3, wyn::ex::UString p4,
                             wyn::ex::UString p5, wyn::ex::UString p6, wyn::ex::UString p7,
                             wyn::ex::UString p8)
{
    if (log) {
        // Declared before the adaptor built on it, the array outlives both the adaptor and the log
        // call.
        wyn::ex::UStringArray params{std::move(p1), std::move(p2), std::move(p3), std::move(p4),
                                     std::move(p5), std::move(p6), std::move(p7), std::move(p8)};
        ORXUStringArrayAdaptor adaptor(params);
        log->logMessageNumWithUStrings(number, adaptor, severity);
    }
    return statusFor(severity, number);
}

namespace {

// The source tree's place on the build machine, as the compiler spells it
// in this file's own name.
std::string_view sourceRoot()
{
    constexpr std::string_view self = __FILE__;
    // This literal must follow the file when it is moved or renamed; otherwise the suffix test
    // fails, the root is empty and paths are logged whole. Compiled as
    // /build/src/geodb2/core/numberedmessages.cpp, the root is /build/src/.
    constexpr std::string_view inTree = "geodb2/core/numberedmessages.cpp";
    return self.size() >= inTree.size() && self.substr(self.size() - inTree.size()) == inTree
               ? self.substr(0, self.size() - inTree.size())
               : std::string_view();
}

// A source file's name within the source tree: no message shows where the
// plug-in was built.
std::string_view sourceName(const char* path)
{
    // A string_view must not be built from a null pointer.
    std::string_view name = path ? path : "";
    const std::string_view root = sourceRoot();
    if (!root.empty() && name.substr(0, root.size()) == root)
        name.remove_prefix(root.size());
    return name;
}

}  // namespace

void logErrorWithLocation(IORXLogFile* log, const std::string& message, const char* path, int line)
{
    if (!log)
        return;
    const std::string text =
        message + "   File: " + std::string(sourceName(path)) + "   Line #: " + std::to_string(line);
    log->logMessageString(text.c_str(), kORXError);
}

uint32_t reportNullPointer(IORXLogFile* log, std::source_location where)
{
    logErrorWithLocation(log, kNullPointerMessage, where.file_name(), static_cast<int>(where.line()));
    return 1;
}

std::string comErrorMessage(const char* call, HRESULT hr)
{
    // The cast makes the code signed: E_FAIL, 0x80004005, appears as -2147467259. A null call name
    // becomes empty text, because adding a null pointer to a string is undefined.
    return std::string("Error occurred using ") + (call ? call : "") +
           ". HRESULT = " + std::to_string(static_cast<int32_t>(hr)) + ".";
}

std::string getComErrorTextOf(IUnknown* object, REFIID iid)
{
    return getComErrorSuperString(object, iid).stdString();
}

wyn::ex::UString getComErrorTextUOf(IUnknown* object, REFIID iid)
{
    return getComErrorSuperString(object, iid).ustring();
}

std::string onceKey(const std::string& name, uint32_t number)
{
    return name + "." + std::to_string(number);
}

uint32_t logNumberedMessageOnce(std::unordered_set<std::string>& loggedKeys, const std::string& key,
                                IORXLogFile* log, int32_t severity, uint32_t number, std::string p1,
                                std::string p2, std::string p3, std::string p4, std::string p5,
                                std::string p6, std::string p7, std::string p8)
{
    // insert tells in one step whether the key is new. The key is recorded even when log is null,
    // so a later call with a log stays silent; a repeated error still returns its number.
    if (!loggedKeys.insert(key).second)
        return statusFor(severity, number);
    return logNumberedMessage(log, severity, number, std::move(p1), std::move(p2), std::move(p3),
                              std::move(p4), std::move(p5), std::move(p6), std::move(p7), std::move(p8));
}
