#include "orx/host/geometryappearance.h"

#include <cmath>

#include "orx/host/geometrycore.h"
#include "orx/host/livecount.h"

namespace orxhost {
namespace {

LiveCount liveAppearances("host appearances and textures");

bool unitValue(double value)
{
    return value >= 0.0 && value <= 1.0;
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
    if (reference < 1)
        return 0;
    texture_ = reference;
    return 1;
}

bool Appearance::getTextureReference(int32_t& reference) const
{
    if (texture_ == 0)
        return false;
    reference = texture_;
    return true;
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
    if (reference < 1)
        return 0;
    raster_ = reference;
    return 1;
}

bool Texture::getRasterReference(int32_t& reference) const
{
    if (raster_ == 0)
        return false;
    reference = raster_;
    return true;
}

int Resources::addAppearance(IORXAppearance* appearance, int32_t& reference)
{
    if (!appearance || nextReference_ == INT32_MAX)
        return 1;
    reference = nextReference_++;
    appearances_[reference] = appearance;
    return 0;
}

int Resources::addTexture(IORXTexture* texture, int32_t& reference)
{
    if (!texture || nextReference_ == INT32_MAX)
        return 1;
    reference = nextReference_++;
    textures_[reference] = texture;
    return 0;
}

int Resources::addRaster(IORXGeometry* raster, int32_t& reference)
{
    if (!raster || !raster->castTo(kORXRaster) || nextReference_ == INT32_MAX)
        return 1;
    const GeometryObject* object = hostObject(raster);
    if (object && object->owned())
        return 1;
    reference = nextReference_++;
    adoptGeometry(raster);
    rasters_[reference] = raster;
    return 0;
}

IORXAppearance* Resources::getAppearance(int32_t reference) const
{
    auto found = appearances_.find(reference);
    return found == appearances_.end() ? nullptr : found->second->clone();
}

IORXTexture* Resources::getTexture(int32_t reference) const
{
    auto found = textures_.find(reference);
    return found == textures_.end() ? nullptr : found->second->clone();
}

IORXRaster* Resources::getRaster(int32_t reference) const
{
    auto found = rasters_.find(reference);
    if (found == rasters_.end())
        return nullptr;
    IORXGeometry* copy = found->second->clone();
    if (!copy)
        return nullptr;
    return static_cast<IORXRaster*>(copy->castTo(kORXRaster));
}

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
