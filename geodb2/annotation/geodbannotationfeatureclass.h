// The annotation feature classes: classic annotation (its schema declares
// the annotation attributes, its geometry is "geodb_annotation" with the
// host list ["orx_text"]) and Pro annotation.
#pragma once

#include "dataset/geodbfeatureclass.h"

#include <memory>
#include <span>
#include <utility>

struct IFeatureLayer;
struct IGraphicsLayerScale;
struct ISymbolCollection;
struct IAnnotationClassCollection;

// What the classic and Pro annotation classes read alike: the feature
// class's schema with the annotation attributes of their kind declared as
// geometry attributes (the element field taken out), and the geometry
// keyword of their kind.
class GeodbAnnotationKindClass : public GeodbFeatureClass {
public:
    using GeodbFeatureClass::GeodbFeatureClass;

    [[nodiscard]] uint32_t getSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t getGeometryKeyword(std::string& keyword, bool& supported) override;

protected:
    struct AnnotationSchema {
        std::span<const std::pair<const char*, const char*>> attributes;
        const char* geometryKeyword;
    };
    virtual const AnnotationSchema& annotationSchema() const = 0;
};

class GeodbAnnotationFeatureClass : public GeodbAnnotationKindClass {
public:
    using GeodbAnnotationKindClass::GeodbAnnotationKindClass;
    GeodbAnnotationFeatureClass(const IORXString& tableName, IORXLogFile* log, const IORXString& whereClause,
                                GeodbReaderSettings* settings, int32_t datasetKind = 7);

    // The points per map unit of the class as stored, for the texts a
    // writing cursor writes.
    [[nodiscard]] uint32_t prepareForWriting() override;

protected:
    const AnnotationSchema& annotationSchema() const override;
};

// The class that creates new classic annotation classes; reading is its
// base's.
class GeodbAnnotationFeatureClass_v9 : public GeodbAnnotationFeatureClass {
public:
    // Written, a new class holds, besides the definition's fields, the
    // element and its ids, and its extension the reference scale and units.
    using GeodbAnnotationFeatureClass::GeodbAnnotationFeatureClass;

    [[nodiscard]] uint32_t defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace) override;
    // The annotation-layer factory makes the class with its annotation
    // class, symbols and reference scale; the definition's fields are then
    // added to it one by one.
    [[nodiscard]] uint32_t create() override;
    [[nodiscard]] uint32_t addField(com::Ptr<IField> field) override;

private:
    void takeReferenceScale(IORXFeature& schema);
    [[nodiscard]] uint32_t afterCreateFromLayer(com::Ptr<IFeatureLayer> layer);
    [[nodiscard]] uint32_t buildScale(com::Ptr<IGraphicsLayerScale>& scale);
    [[nodiscard]] uint32_t referenceScaleUnits(LONG& units) const;
    double newClassPointsPerMapUnit() const;
    [[nodiscard]] uint32_t buildDefaultSymbols(com::Ptr<ISymbolCollection>& symbols,
                                               com::Ptr<IAnnotationClassCollection>& classes);
    [[nodiscard]] uint32_t reportPropertyError(const char* property, const char* interfaceName, HRESULT hr);

    double referenceScale_ = 1.0;
    std::shared_ptr<IORXFeature> schema_;  // a copy, for the default symbol
};

// A new Pro annotation class is made as a classic one, which the
// geoprocessor then upgrades in place.
class GeodbProAnnoFeatureClass : public GeodbAnnotationKindClass {
public:
    using GeodbAnnotationKindClass::GeodbAnnotationKindClass;
    GeodbProAnnoFeatureClass(const IORXString& tableName, IORXLogFile* log, const IORXString& whereClause,
                             GeodbReaderSettings* settings);
    ~GeodbProAnnoFeatureClass() override;

    [[nodiscard]] uint32_t defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace) override;
    [[nodiscard]] uint32_t create() override;
    [[nodiscard]] uint32_t afterCreate() override;

protected:
    const AnnotationSchema& annotationSchema() const override;

private:
    [[nodiscard]] uint32_t upgradeToPro();

    // Made by defineForWriting, used up by create.
    std::unique_ptr<GeodbAnnotationFeatureClass_v9> classicAnnotationClass_;
};
