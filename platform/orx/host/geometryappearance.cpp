/*
 * Implements appearances, textures and the table that hands them out by number. Resources takes
 * over what is added, numbers all three sorts from one shared counter and answers a lookup with a
 * clone instead of the held object. An appearance stores just the number of its texture, and a
 * texture that of its raster; their setters do not check that the number is in use. Both classes
 * feed one live count.
 */
#include "orx/host/geometryappearance.h"

#include <cmath>

#include "orx/host/geometrycore.h"
#include "orx/host/livecount.h"

namespace orxhost {
namespace {

LiveCount liveAppearances("host appearances and textures");

// NaN fails the comparison and is refused, as 1.5 is, while 0 and 1 themselves pass.
bool unitValue(double value)
{
    return value >= 0.0 && value <= 1.0;
}

// A reference names a resource from 1 on; a slot of 0 holds none.
int setReference(int32_t& slot, int32_t reference)
{
    if (reference < 1)
        return 0;
    slot = reference;
    return 1;
}

bool getReference(int32_t slot, int32_t& reference)
{
    if (slot == 0)
        return false;
    reference = slot;
    return true;
}

template <class T>
T* cloneHeld(const std::map<int32_t, T*>& held, int32_t reference)
{
    auto found = held.find(reference);
    return found == held.end() ? nullptr : found->second->clone();
}

}  // namespace

long liveAppearanceCount()
{
    return liveAppearances.value();
}

Appearance::Appearance()
{
    ++liveAppearances;
}
// A copy must count as well, since its destructor will subtract one.
Appearance::Appearance(const Appearance& other)
    : IORXAppearance(other),
      hasColor_(other.hasColor_), color_{other.color_[0], other.color_[1], other.color_[2]},
      hasAlpha_(other.hasAlpha_), alpha_(other.alpha_), texture_(other.texture_)
{
    ++liveAppearances;
}
Appearance::~Appearance()
{
    --liveAppearances;
}

int Appearance::setDiffuseColor(double red, double green, double blue)
{
    // All three are tested before one is stored, so (0.2, 0.5, 1.5) leaves the former colour
    // whole.
    if (!unitValue(red) || !unitValue(green) || !unitValue(blue))
        return 1;
    color_[0] = red;
    color_[1] = green;
    color_[2] = blue;
    hasColor_ = true;
    return 0;
}

bool Appearance::getDiffuseColor(double& red, double& green, double& blue) const
{
    if (!hasColor_)
        return false;
    red = color_[0];
    green = color_[1];
    blue = color_[2];
    return true;
}

int Appearance::setAlpha(double alpha)
{
    if (!unitValue(alpha))
        return 1;
    alpha_ = alpha;
    hasAlpha_ = true;
    return 0;
}

bool Appearance::getAlpha(double& alpha) const
{
    if (!hasAlpha_)
        return false;
    alpha = alpha_;
    return true;
}

int Appearance::setTextureReference(int32_t reference)
{
    return setReference(texture_, reference);
}

bool Appearance::getTextureReference(int32_t& reference) const
{
    return getReference(texture_, reference);
}

Texture::Texture()
{
    ++liveAppearances;
}
Texture::Texture(const Texture& other) : IORXTexture(other), raster_(other.raster_)
{
    ++liveAppearances;
}
Texture::~Texture()
{
    --liveAppearances;
}

int Texture::setRasterReference(int32_t reference)
{
    return setReference(raster_, reference);
}

bool Texture::getRasterReference(int32_t& reference) const
{
    return getReference(raster_, reference);
}

template <class T>
int Resources::hold(std::map<int32_t, T*>& held, T* resource, int32_t& reference)
{
    // INT32_MAX is never handed out, which keeps the increment below from overflowing. On 1 the
    // reference is not written and the resource is not held.
    if (!resource || nextReference_ == INT32_MAX)
        return 1;
    reference = nextReference_++;
    held[reference] = resource;
    return 0;
}

int Resources::addAppearance(IORXAppearance* appearance, int32_t& reference)
{
    return hold(appearances_, appearance, reference);
}

int Resources::addTexture(IORXTexture* texture, int32_t& reference)
{
    return hold(textures_, texture, reference);
}

int Resources::addRaster(IORXGeometry* raster, int32_t& reference)
{
    if (!raster || !raster->castTo(kORXRaster))
        return 1;
    const GeometryObject* object = hostObject(raster);
    if ((object && object->owned()) || hold(rasters_, raster, reference) != 0)
        return 1;
    // Adopted last, after the kind, the owner mark and the numbering have passed, so a refused
    // raster is not marked as belonging here.
    adoptGeometry(raster);
    return 0;
}

IORXAppearance* Resources::getAppearance(int32_t reference) const
{
    return cloneHeld(appearances_, reference);
}

IORXTexture* Resources::getTexture(int32_t reference) const
{
    return cloneHeld(textures_, reference);
}

IORXRaster* Resources::getRaster(int32_t reference) const
{
    auto found = rasters_.find(reference);
    if (found == rasters_.end())
        return nullptr;
    IORXGeometry* copy = found->second->clone();
    if (!copy)
        return nullptr;
    // The map holds rasters as plain geometries, so the clone is asked for its raster interface.
    return static_cast<IORXRaster*>(copy->castTo(kORXRaster));
}

// Rasters were adopted, and destroy() does nothing on an owned host geometry, hence the separate
// call for them. The counter is not reset: if 3 was the last number given, the next is 4, and old
// numbers find nothing.
void Resources::clear()
{
    for (auto& entry : appearances_)
        entry.second->destroy();
    for (auto& entry : textures_)
        entry.second->destroy();
    for (auto& entry : rasters_)
        destroyOwnedGeometry(entry.second);
    appearances_.clear();
    textures_.clear();
    rasters_.clear();
}

}  // namespace orxhost
