// GeodbProAnnoFeature: the feature object of a Pro annotation row.  The
// row's CIM text graphic gives the host text at its shape and the
// annotation attributes: text, sizes at the reference scale, colours,
// alignments, font, spacing and callout.  Writing builds a text graphic
// with its symbol and point from those attributes (no callout).
#pragma once

#include "dataset/geodbspatialfeature.h"
#include "core/geodbspatialreference.h"

struct ICIMSymbolReference;
struct ICIMTextGraphic;
struct ICIMTextSymbol;
struct ICIMRGBColor;
struct IMEAnnotationFeature;
struct IMEAnnotationFeatureClassExtension;

class GeodbProAnnoFeature : public GeodbSpatialFeature {
public:
    explicit GeodbProAnnoFeature(GeodbReaderSettings* settings);
    GeodbProAnnoFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    GeodbProAnnoFeature(IORXLogFile* log, const TableDescription& description, GeodbWriterSettings* settings);
    ~GeodbProAnnoFeature() override;

    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t writeGeometry(IORXGeometry& geometry, const std::string& name) override;
    [[nodiscard]] uint32_t writeCurveGeometry(IORXFeature& feature) override;

    uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    uint32_t readFeature(IORXFeature& feature) override;
    uint32_t finishRead() override;
    uint32_t determineGeometryType() override;
    uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;

    double pointsToMapUnits(double points) const;

private:
    // The class's Pro annotation extension; null when it has none.
    void takeClassExtension(com::Ptr<ITable> table);
    uint32_t readProAttributes(IORXFeature& feature);
    void readColours(IORXFeature& feature);
    void readAlignments(IORXFeature& feature);
    void readFont(IORXFeature& feature);
    uint32_t readCallout(IORXFeature& feature);
    uint32_t readLeaderLine(IORXFeature& feature, IUnknown* callout);
    uint32_t readLineCallout(IORXFeature& feature, IUnknown* callout);
    void readLineSymbol(IORXFeature& feature, IUnknown* symbol, const char* widthName, const char* colorName);

    [[nodiscard]] uint32_t buildTextGraphic(IORXFeature& feature);
    [[nodiscard]] uint32_t writeShape(IORXFeature& feature);
    [[nodiscard]] uint32_t takeTextGraphic();
    bool holdsText(IORXFeature& feature) const;
    bool inserts(IORXFeature& feature) const;
    [[nodiscard]] uint32_t putGraphicText(IORXFeature& feature);
    [[nodiscard]] uint32_t makeOwnSymbol();
    // Makes the reference and its text symbol the current ones; false for none.
    bool takeSymbolReference(com::Ptr<ICIMSymbolReference> reference);
    com::Ptr<ICIMSymbolReference> findLabelClassSymbol(int32_t id);
    com::Ptr<ICIMSymbolReference> findCollectionSymbol(int32_t id);
    [[nodiscard]] uint32_t reloadCollectionSymbol();
    [[nodiscard]] uint32_t putAnnotation();
    // `shared`: the symbol is a label class's or the collection's, whose
    // values an absent attribute leaves alone.
    [[nodiscard]] uint32_t setTextSymbolProperties(IORXFeature& feature, bool shared);
    [[nodiscard]] uint32_t setTextDirection(IORXFeature& feature, bool shared);
    [[nodiscard]] uint32_t setTextColor(IORXFeature& feature, bool shared);
    [[nodiscard]] uint32_t makeRGBColor(const std::string& text, bool integers,
                                        com::Ptr<ICIMRGBColor>& colour);
    [[nodiscard]] uint32_t setTextAlignment(IORXFeature& feature, bool shared);
    [[nodiscard]] uint32_t setTextFont(IORXFeature& feature, bool shared);
    [[nodiscard]] uint32_t reportPropertyError(const char* property, const char* interfaceName, HRESULT hr);

    com::Ptr<IMEAnnotationFeature> annotationFeature_;
    com::Ptr<IMEAnnotationFeatureClassExtension> classExtension_;
    com::Ptr<ICIMTextGraphic> textGraphic_;
    com::Ptr<ICIMTextSymbol> textSymbol_;
    com::Ptr<ICIMSymbolReference> symbolReference_;
    GeodbSpatialReference spatialReference_;
    double referenceScale_ = 1.0;
};

// True when the host string holds exactly the narrow text.
bool hostStringEquals(const IORXString& host, const std::string& text);
