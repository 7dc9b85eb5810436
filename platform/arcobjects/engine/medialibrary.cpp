/*
 * Loads a separate media module on the first request, under a once flag, and keeps either its
 * function table or the failure text in one static record, so a failed load is not tried again and
 * later callers get the same answer.
 */
#include "arcobjects/engine/medialibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace aoengine {

namespace {

constexpr const char* kModuleName = "libao_engine_media.so";

struct MediaModule {
    const media::Functions* functions = nullptr;
    std::string failure;
};

const MediaModule& mediaModule()
{
    static MediaModule module;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        Dl_info self{};
        if (!dladdr(reinterpret_cast<void*>(&mediaFunctions), &self) || !self.dli_fname) {
            module.failure = "the engine's folder is not known";
            return;
        }
        std::string path = self.dli_fname;
        const std::size_t slash = path.rfind('/');
        // The slash stays with the folder: "/opt/x/libengine.so" gives "/opt/x/" plus the module
        // name. A path without a slash leaves the bare name, which dlopen looks up on its own
        // search path.
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kModuleName;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto entry =
            handle ? reinterpret_cast<AoengineMediaFunctions>(dlsym(handle, "aoengineMediaFunctions"))
                   : nullptr;
        if (!entry) {
            // Read before any further dl call, since dlerror reports the latest failure once, be
            // it from dlopen or dlsym.
            const char* reason = dlerror();
            module.failure = "the engine's media module cannot be loaded: " +
                             std::string(reason ? reason : path + " has no entry point");
            return;
        }
        module.functions = entry();
    });
    return module;
}

}  // namespace

const media::Functions* mediaFunctions(std::string& why)
{
    const MediaModule& module = mediaModule();
    if (!module.functions)
        why = module.failure;
    return module.functions;
}

}  // namespace aoengine
