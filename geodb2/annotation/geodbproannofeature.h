// GeodbProAnnoFeature: the feature object of a Pro annotation row.  The
// row's CIM text graphic gives the host text at its shape and the
// annotation attributes: text, sizes at the reference scale, colours,
// alignments, font, spacing and callout.
#pragma once

#include "dataset/geodbspatialfeature.h"
#include "workspace/geodbspatialreference.h"

struct ICIMTextGraphic;
struct ICIMTextSymbol;
struct IMEAnnotationFeature;
struct IMEAnnotationFeatureClassExtension;

class GeodbProAnnoFeature : public GeodbSpatialFeature {
public:
    explicit GeodbProAnnoFeature(GeodbReaderSettings* settings);
    GeodbProAnnoFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    ~GeodbProAnnoFeature() override;

    uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    uint32_t readFeature(IORXFeature& feature) override;
    uint32_t finishRead() override;
    uint32_t determineGeometryType() override;
    uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;

    double pointsToMapUnits(double points) const;

private:
    uint32_t readProAttributes(IORXFeature& feature);
    void readColours(IORXFeature& feature);
    void readAlignments(IORXFeature& feature);
    void readFont(IORXFeature& feature);
    uint32_t readCallout(IORXFeature& feature);
    uint32_t readLeaderLine(IORXFeature& feature, IUnknown* callout);
    uint32_t readLineCallout(IORXFeature& feature, IUnknown* callout);
    void readLineSymbol(IORXFeature& feature, IUnknown* symbol, const char* widthName, const char* colorName);

    com::Ptr<IMEAnnotationFeature> annotationFeature_;
    com::Ptr<IMEAnnotationFeatureClassExtension> classExtension_;
    com::Ptr<ICIMTextGraphic> textGraphic_;
    com::Ptr<ICIMTextSymbol> textSymbol_;
    GeodbSpatialReference spatialReference_;
    double referenceScale_ = 1.0;
};

// True when the host string holds exactly the narrow text.
bool hostStringEquals(const IORXString& host, const std::string& text);
