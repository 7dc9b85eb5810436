// The host's texture manager protocol: texture rasters of the session's
// resources to image files in one directory, and image files back to
// rasters of the resources.  The plug-in implements it.
#pragma once

#include <cstdint>

class IORXString;

class IORXTextureManager {
public:
    virtual ~IORXTextureManager() = default;
    // 0 with the file name (no directory) in `fileName` when the raster of
    // that reference is written, now or before; 1 otherwise.  The name hint
    // and the raster's own name propose the file's base name, the raster's
    // first when `preferRasterName`.
    virtual uint32_t getTextureFile(const IORXString& nameHint, uint32_t rasterReference,
                                    IORXString& fileName, bool preferRasterName) = 0;
    // The directory the files are written to.
    virtual void getDirectory(IORXString& directory) const = 0;
    // 0 with the reference of the raster read from the file, now or before;
    // 1 otherwise.
    virtual uint32_t loadTexture(const IORXString& fileName, uint32_t& rasterReference) = 0;
};
