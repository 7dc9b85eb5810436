// GeodbAnnoDisplayHelper: what reading classic annotation needs of its
// class for converting page lengths into map units and for measuring
// text: the reference scale, the metres per map unit and the class
// extension's display transformation (looked up on first demand).
#pragma once

#include "core/geodbmessages.h"

#include "com/ptr.h"

#include <cstdint>

struct IAnnoClass;
struct IDataset;
struct IDisplayTransformation;
class GeodbReaderSettings;
class IORXLogFile;

inline constexpr double kMetresPerPoint = 0.00035277777777777776;

class GeodbAnnoDisplayHelper {
public:
    GeodbAnnoDisplayHelper(IORXLogFile* log, GeodbReaderSettings* owner);
    ~GeodbAnnoDisplayHelper();
    GeodbAnnoDisplayHelper(const GeodbAnnoDisplayHelper&) = delete;
    GeodbAnnoDisplayHelper& operator=(const GeodbAnnoDisplayHelper&) = delete;

    // 0, or 901745 (logged) when the class has no annotation class extension.
    [[nodiscard]] uint32_t initialize(com::Ptr<IDataset> classDataset);
    // With a reference for the caller; null when the extension gives none.
    com::Ptr<IDisplayTransformation> getDisplayTransformation();

    double referenceScale() const { return referenceScale_; }
    double metresPerUnit() const { return metresPerUnit_; }
    // A length in points as map units at the reference scale.
    double toMapUnits(double points) const
    {
        return points * 0.0254 / 72.0 / metresPerUnit_ * referenceScale_;
    }

private:
    IORXLogFile* log_;
    GeodbReaderSettings* owner_;
    com::Ptr<IAnnoClass> annoClassExtension_;
    double referenceScale_ = 1.0;
    double metresPerUnit_ = 1.0;
    bool transformationRead_ = false;
    com::Ptr<IDisplayTransformation> displayTransformation_;
};
