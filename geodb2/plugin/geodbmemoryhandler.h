// The memory-error handler: on the first allocation failure it logs one
// fatal line and ends the process.  The memory manager here is the standard
// allocator; its failure hook (std::set_new_handler) calls the handler.
#pragma once

#include "core/geodbexport.h"

#include <cstdint>
#include <string>

class IORXLogFile;

// What the memory manager reports; the first field is its error code.
struct MemoryErrorInfo {
    int32_t errorCode;
};
using MemoryErrorHandler = int32_t (*)(MemoryErrorInfo*);

// Error code of an allocation the standard allocator could not serve.
inline constexpr int32_t kMemoryErrorOutOfMemory = 1;

extern "C" {
// Keeps the log file and (at most 200 characters of) the plug-in name and
// installs reportMemoryExhaustion; returns the handler installed before.
GEODB_EXPORT MemoryErrorHandler DllSetMemoryErrorHandler(IORXLogFile* log, const char* pluginName);
}

// Installs a handler for allocation failures; returns the one before.
MemoryErrorHandler registerMemoryErrorHandler(MemoryErrorHandler handler);

// Logs the first report (when a log file was given) and ends the process
// with exit code 1; never returns.
[[noreturn]] int32_t reportMemoryExhaustion(MemoryErrorInfo* info);

// The kept plug-in name (for tests).
const std::string& memoryErrorPluginName();
