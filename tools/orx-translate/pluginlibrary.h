// The plug-in library, loaded with dlopen and reached only through its C
// entry points, as a host reaches it.
#pragma once

#include <cstdint>
#include <string>

class IORXCoordSysManager;
class IORXLogFile;
class IORXMappingFile;
class IORXPluginServices;
class IORXReader;
class IORXSession;
class IORXWriter;
class ORXPluginCapabilities;
struct MemoryErrorInfo;

namespace orxtranslate {

// The memory manager's handler type: the record's first field is an error code.
using MemoryErrorHandler = int32_t (*)(MemoryErrorInfo*);

struct EntryPoints {
    uint32_t (*initialize)(IORXPluginServices*) = nullptr;
    void (*acceptSession)(IORXSession*) = nullptr;
    ORXPluginCapabilities* (*getPluginCapabilities)() = nullptr;
    uint32_t (*createReader)(IORXLogFile*, IORXMappingFile*, IORXCoordSysManager*, IORXReader**, const char*,
                             const char*) = nullptr;
    uint32_t (*destroyReader)(IORXReader*&) = nullptr;
    uint32_t (*createWriter)(IORXLogFile*, IORXMappingFile*, IORXCoordSysManager*, IORXWriter**, const char*,
                             const char*) = nullptr;
    uint32_t (*destroyWriter)(IORXWriter*&) = nullptr;
    MemoryErrorHandler (*setMemoryErrorHandler)(IORXLogFile*, const char*) = nullptr;
};

class PluginLibrary {
public:
    // Loads the library; error() says why when loaded() is false.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    const EntryPoints& entry() const { return entry_; }

    // The library next to the program's build folder.
    static std::string defaultPath();

private:
    template <class Function>
    bool find(const char* name, Function& function);

    std::string path_;
    std::string error_;
    void* handle_ = nullptr;
    EntryPoints entry_;
};

}  // namespace orxtranslate
