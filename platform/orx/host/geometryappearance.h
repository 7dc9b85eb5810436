// The host's appearances, textures and the session's resources.
#pragma once

#include <map>
#include <memory>

#include "orx/iorxgeometryall.h"

namespace orxhost {

// Live appearances and textures, counted with the geometries' checks.
long liveAppearanceCount();

class Appearance final : public IORXAppearance {
public:
    Appearance();
    Appearance(const Appearance& other);
    ~Appearance() override;

    int setDiffuseColor(double red, double green, double blue) override;
    bool getDiffuseColor(double& red, double& green, double& blue) const override;
    int setAlpha(double alpha) override;
    bool getAlpha(double& alpha) const override;
    int setTextureReference(int32_t reference) override;
    bool getTextureReference(int32_t& reference) const override;
    IORXAppearance* clone() const override { return new Appearance(*this); }
    void destroy() override { delete this; }

private:
    bool hasColor_ = false;
    double color_[3] = {0.0, 0.0, 0.0};
    bool hasAlpha_ = false;
    double alpha_ = 1.0;
    int32_t texture_ = 0;
};

class Texture final : public IORXTexture {
public:
    Texture();
    Texture(const Texture& other);
    ~Texture() override;

    int setRasterReference(int32_t reference) override;
    bool getRasterReference(int32_t& reference) const override;
    IORXTexture* clone() const override { return new Texture(*this); }
    void destroy() override { delete this; }

private:
    int32_t raster_ = 0;
};

class Resources final : public IORXResources {
public:
    Resources() = default;
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;
    ~Resources() override { clear(); }

    int addAppearance(IORXAppearance* appearance, int32_t& reference) override;
    int addTexture(IORXTexture* texture, int32_t& reference) override;
    int addRaster(IORXGeometry* raster, int32_t& reference) override;
    IORXAppearance* getAppearance(int32_t reference) const override;
    IORXTexture* getTexture(int32_t reference) const override;
    IORXRaster* getRaster(int32_t reference) const override;

    // Ends everything held (the session does this when it ends).
    void clear();

private:
    // Takes a resource under the next reference; 1 when there is none to
    // take or no reference is left.
    template <class T>
    int hold(std::map<int32_t, T*>& held, T* resource, int32_t& reference);

    int32_t nextReference_ = 1;
    std::map<int32_t, IORXAppearance*> appearances_;
    std::map<int32_t, IORXTexture*> textures_;
    std::map<int32_t, IORXGeometry*> rasters_;
};

}  // namespace orxhost
