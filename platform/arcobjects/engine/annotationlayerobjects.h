// The annotation layer of an annotation class and what goes with it: the
// element batch, the layer that stores a batch as annotation rows in one
// buffered insert, the reference-scale object, and the factory that opens
// a layer or creates a new annotation class with its layer.
#pragma once

#include "arcobjects/graphicslayer.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <string>
#include <vector>

namespace aoengine {

// Add and QueryItem deal in an element and its linked feature id, while AddAnnotation and
// QueryAnnotation carry the class id and status as well. Both pairs can work on one list because
// an entry has room for all four values.
class ElementCollection : public com::Object<ElementCollection, IElementCollection,
                                             IAnnotationElementCollection, ISupportErrorInfo> {
public:
    HRESULT Clear() override;
    HRESULT Add(IElement* element, LONG linkedFeatureId) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT QueryItem(LONG index, IElement** element, LONG* linkedFeatureId) override;
    HRESULT AddAnnotation(IElement* element, LONG linkedFeatureId, LONG annotationClassId,
                          LONG status) override;
    HRESULT QueryAnnotation(LONG index, IElement** element, LONG* linkedFeatureId, LONG* annotationClassId,
                            LONG* status) override;

private:
    // The three numbers have no default values, unlike those of AnnotationLayer::Item, so code
    // that makes an entry must set them all. The com::Ptr keeps the element alive while the entry
    // exists.
    struct Entry {
        com::Ptr<IElement> element;
        LONG linkedFeatureId, annotationClassId, status;
    };
    std::vector<Entry> entries_;
};

// A bulk add is spread over the three calls BeginAddElements, DoAddElements and EndAddElements, so
// what has to outlast one call is kept in members of the layer.
class AnnotationLayer : public com::Object<AnnotationLayer, IAnnotationGraphicsLayer, IGraphicsLayerBulkAdd,
                                           IFeatureLayer, ISupportErrorInfo> {
public:
    AnnotationLayer(com::Ptr<IFeatureClass> featureClass, std::u16string name)
        : featureClass_(std::move(featureClass)), name_(std::move(name))
    {
    }
    HRESULT get_Name(BSTR* name) override;
    HRESULT GetRefusalReport(BSTR* message, BSTR* detail) override;
    HRESULT BeginAddElements() override;
    HRESULT DoAddElements(IElementCollection* elements, LONG flags) override;
    HRESULT EndAddElements() override;
    HRESULT get_FeatureClass(IFeatureClass** featureClass) override;

private:
    // One annotation of a batch, held apart from the collection it came from. An item given
    // nothing but an element still has defined values: -1 for both ids and 0 for the status.
    struct Item {
        com::Ptr<IElement> element;
        LONG linkedFeatureId = -1, annotationClassId = -1, status = 0;
    };
    HRESULT readBatch(IElementCollection* elements, std::vector<Item>& items);
    HRESULT storeItem(ITable* table, ICursor* cursor, const Item& item);
    // Returns nothing, so noting a refusal gives the caller no second error to handle beside hr.
    void noteRefusal(const Item& item, HRESULT hr);

    com::Ptr<IFeatureClass> featureClass_;
    std::u16string name_;
    bool adding_ = false;
    LONG refused_ = 0;
    std::u16string refusedText_, refusedReason_;
};

// Scale and units are separate properties that both start at zero, so an object handed on
// untouched stands for scale 0.0 and units 0.
class GraphicsLayerScale : public com::Object<GraphicsLayerScale, IGraphicsLayerScale, ISupportErrorInfo> {
public:
    HRESULT get_ReferenceScale(double* scale) override;
    HRESULT put_ReferenceScale(double scale) override;
    HRESULT get_Units(LONG* units) override;
    HRESULT put_Units(LONG units) override;

private:
    double referenceScale_ = 0.0;
    LONG units_ = 0;
};

// Declares no data members, so one call leaves nothing in the factory for the next. Opening hands
// out IAnnotationGraphicsLayer and creating hands out IFeatureLayer; AnnotationLayer implements
// both, so QueryInterface leads from one to the other.
class GraphicsLayerFactory : public com::Object<GraphicsLayerFactory, IGraphicsLayerFactory,
                                                IAnnotationLayerFactory, ISupportErrorInfo> {
public:
    HRESULT OpenGraphicsLayer(IFeatureWorkspace* workspace, IFeatureDataset* dataset, BSTR name,
                              IAnnotationGraphicsLayer** layer) override;
    HRESULT CreateAnnotationLayer(IFeatureWorkspace* workspace, IFeatureDataset* dataset, BSTR name,
                                  IGeometryDef* geometryDef, IUID* instanceClsid,
                                  IAnnotationClassCollection* classes, IGraphicsLayerScale* scale,
                                  ISymbolCollection* symbols, VARIANT_BOOL autoCreate,
                                  VARIANT_BOOL updateOnModify, VARIANT_BOOL requireSymbolId,
                                  VARIANT_BOOL hasOverposter, IFeatureClass* linkedClass,
                                  BSTR configurationKeyword, IFeatureLayer** layer) override;

private:
    // Takes the feature class as an argument, so the class has to exist before its extension can
    // be set up.
    HRESULT setUpExtension(IFeatureClass* created, IAnnotationClassCollection* classes,
                           IGraphicsLayerScale* scale, ISymbolCollection* symbols);
};

void registerAnnotationLayerClasses();

}  // namespace aoengine
