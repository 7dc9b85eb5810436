/*
 * Loads the plug-in and resolves its entry points by name, all or nothing: one missing name
 * unloads the library again. Callers must therefore check loaded() before using entry(), and must
 * drop the entry points before this object goes, since its destructor unloads the code.
 */
#include "pluginlibrary.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

#ifndef ORX_TRANSLATE_PLUGIN_RELATIVE
#define ORX_TRANSLATE_PLUGIN_RELATIVE "../../geodb2/libgeodb2.so"
#endif

namespace orxtranslate {

PluginLibrary::PluginLibrary(const std::string& path) : path_(path)
{
    // RTLD_NOW makes unresolved symbols fail here, not at a later call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "the library cannot be loaded";
        return;
    }
    // The chain stops at the first missing name, which is the one error() reports.
    const bool complete =
        find("ORX_initialize", entry_.initialize) && find("ORX_acceptSession", entry_.acceptSession) &&
        find("ORX_getPluginCapabilities", entry_.getPluginCapabilities) &&
        find("ORX_createReader", entry_.createReader) && find("ORX_destroyReader", entry_.destroyReader) &&
        find("ORX_createWriter", entry_.createWriter) && find("ORX_destroyWriter", entry_.destroyWriter) &&
        find("DllSetMemoryErrorHandler", entry_.setMemoryErrorHandler);
    if (!complete) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

PluginLibrary::~PluginLibrary()
{
    if (handle_)
        dlclose(handle_);
}

template <class Function>
bool PluginLibrary::find(const char* name, Function& function)
{
    dlerror();
    void* symbol = dlsym(handle_, name);
    if (!symbol) {
        error_ = std::string("the library has no entry point ") + name;
        return false;
    }
    function = reinterpret_cast<Function>(symbol);
    return true;
}

std::string PluginLibrary::defaultPath()
{
    std::error_code ignored;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
    if (program.empty())
        return "libgeodb2.so";
    // For a program in /b/tools/orx-translate this gives /b/geodb2/libgeodb2.so.
    return (program.parent_path() / ORX_TRANSLATE_PLUGIN_RELATIVE).lexically_normal().string();
}

}  // namespace orxtranslate
