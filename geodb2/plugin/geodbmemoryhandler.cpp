#include "plugin/geodbmemoryhandler.h"

#include "orx/iorxlogfile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t kMaximumNameLength = 200;

IORXLogFile* g_log = nullptr;
std::string g_pluginName;
std::atomic<bool> g_reportPending{true};
std::atomic<MemoryErrorHandler> g_handler{nullptr};

// The standard allocator's failure hook hands the failure to the handler.
void onAllocationFailure()
{
    MemoryErrorInfo info{kMemoryErrorOutOfMemory};
    if (MemoryErrorHandler handler = g_handler.load())
        handler(&info);
    throw std::bad_alloc();
}

// When the library is unloaded the hook must not point into it any more.
struct HookRemoval {
    ~HookRemoval()
    {
        if (std::get_new_handler() == onAllocationFailure)
            std::set_new_handler(nullptr);
    }
} g_hookRemoval;

}  // namespace

MemoryErrorHandler registerMemoryErrorHandler(MemoryErrorHandler handler)
{
    MemoryErrorHandler previous = g_handler.exchange(handler);
    std::set_new_handler(handler ? onAllocationFailure : nullptr);
    return previous;
}

int32_t reportMemoryExhaustion(MemoryErrorInfo* info)
{
    const bool first = g_reportPending.exchange(false);
    if (!first) {
        // A failure while the first report is ending the process: calling
        // exit a second time is undefined, so leave at once.
        std::_Exit(1);
    }
    if (g_log) {
        char line[320];
        std::snprintf(line, sizeof line,
                      "Insufficient memory available -- error code was %d. Offending plug-in is '%s'",
                      info ? info->errorCode : 0, g_pluginName.c_str());
        g_log->logMessageString(line, kORXFatal);
    }
    std::exit(1);
}

const std::string& memoryErrorPluginName()
{
    return g_pluginName;
}

extern "C" MemoryErrorHandler DllSetMemoryErrorHandler(IORXLogFile* log, const char* pluginName)
{
    g_log = log;
    g_pluginName =
        pluginName ? std::string(pluginName, strnlen(pluginName, kMaximumNameLength)) : std::string();
    return registerMemoryErrorHandler(reportMemoryExhaustion);
}
