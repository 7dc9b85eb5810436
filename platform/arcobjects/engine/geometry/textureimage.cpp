/*
 * Passes texture reads to the media library's functions, asked for on every call.
 */
#include "arcobjects/engine/geometry/textureimage.h"

#include "arcobjects/engine/medialibrary.h"

namespace aoengine {

bool readTextureImage(const std::string& path, TextureImage& image, std::string& reason)
{
    const media::Functions* media = mediaFunctions(reason);
    if (!media) {
        // Without the library, nothing of an earlier read stays in the caller's image.
        image = TextureImage{};
        reason = "the texture image " + path + " cannot be read: " + reason;
        return false;
    }
    return media->readTextureImage(path, image, reason);
}

}  // namespace aoengine
