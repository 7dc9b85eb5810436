/*
 * Registers the raster image formats and the GENERIC reader with a session, as entries whose
 * factories do their work when called. The first factory to run loads the image module from beside
 * this library; later ones, from any session, use the two entry points kept then. The factories
 * hold the session by reference, so they must not be called once it is gone.
 */
#include "orx/host/imageformats.h"

#include "orx/host/hostsession.h"
#include "orx/host/images/imagefiles.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace orxhost {

namespace {

constexpr ImageFormat kFormats[] = {
    {"PNGRASTER", "png", "*.png", ".png"},    {"JPEG", "jpeg", "*.jpg;*.jpeg", ".jpg"},
    {"GIFRASTER", "gif", "*.gif", ".gif"},    {"BMP", "bmp", "*.bmp", ".bmp"},
    {"TIFF", "tiff", "*.tif;*.tiff", ".tif"}, {"SGI", "sgi", "*.rgb;*.rgba;*.sgi;*.bw", ".rgb"},
};

constexpr const char* kModuleName = "liborx_host_images.so";

// The image files module, loaded next to this library on the first image
// read or written and kept for the life of the process.  Null entries when
// it cannot be loaded: the format then gives no reader or writer.
struct ImageModule {
    OrxhostMakeImageWriter makeWriter = nullptr;
    OrxhostMakeImageReader makeReader = nullptr;
};

const ImageModule& imageModule()
{
    static ImageModule module;
    static std::once_flag loaded;
    // A failed load is not tried again: the entries then stay null for the rest of the process.
    std::call_once(loaded, [] {
        Dl_info self{};
        // The address of a function in this library tells dladdr which file the library was loaded
        // from.
        if (!dladdr(reinterpret_cast<void*>(&registerImageFormats), &self) || !self.dli_fname)
            return;
        std::string path = self.dli_fname;
        const std::size_t slash = path.rfind('/');
        // "/a/libx.so" gives "/a/" plus the module name; without a slash the bare name is left to
        // dlopen's own search.
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kModuleName;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        module.makeWriter = reinterpret_cast<OrxhostMakeImageWriter>(dlsym(handle, "orxhostMakeImageWriter"));
        module.makeReader = reinterpret_cast<OrxhostMakeImageReader>(dlsym(handle, "orxhostMakeImageReader"));
    });
    return module;
}

}  // namespace

void registerImageFormats(HostSession& session)
{
    for (const ImageFormat& format : kFormats) {
        HostFormat entry;
        // The captured format is the table element itself, which has static storage, so the
        // factory may outlive this loop.
        entry.makeWriter = [&format, &session]() -> IORXFormatWriter* {
            const ImageModule& module = imageModule();
            return module.makeWriter ? module.makeWriter(format, session) : nullptr;
        };
        entry.info = {"FORMAT_NAME", format.name,       "GEOMETRY_TYPE",
                      "RASTER",      "FILE_EXTENSIONS", format.extensions};
        session.registerFormat(format.name, std::move(entry));
    }
    HostFormat generic;
    generic.makeReader = [&session]() -> IORXFormatReader* {
        const ImageModule& module = imageModule();
        return module.makeReader ? module.makeReader(session) : nullptr;
    };
    generic.info = {"FORMAT_NAME", "GENERIC", "GEOMETRY_TYPE", "RASTER"};
    session.registerFormat("GENERIC", std::move(generic));
}

}  // namespace orxhost
