// The annotation layer of an annotation class: element batches added in
// bulk, one annotation row per element, and the factory that opens the
// layer of an existing class or creates a new class with its layer.
#pragma once

#include "arcobjects/annotation.h"
#include "arcobjects/dataset.h"
#include "arcobjects/esrisystem.h"
#include "arcobjects/fields.h"
#include "arcobjects/table.h"

struct IFeatureDataset;
struct IFeatureWorkspace;

// A batch of elements, each with the id of the feature it belongs to.
struct IElementCollection : IUnknown {
    static constexpr IID iid = com::makeGuid("CE8F3971-E9BE-11D1-A232-080009B6F22B");
    virtual HRESULT Clear() = 0;
    virtual HRESULT Add(IElement* element, LONG linkedFeatureId) = 0;
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT QueryItem(LONG index, IElement** element, LONG* linkedFeatureId) = 0;
};

// The batch's entries with everything an annotation row holds besides the
// element: its annotation class and its status.
struct IAnnotationElementCollection : IUnknown {
    static constexpr IID iid = com::makeGuid("B2BFC403-6B4C-4490-8878-EA62C4F49720");
    virtual HRESULT AddAnnotation(IElement* element, LONG linkedFeatureId, LONG annotationClassId,
                                  LONG status) = 0;
    virtual HRESULT QueryAnnotation(LONG index, IElement** element, LONG* linkedFeatureId,
                                    LONG* annotationClassId, LONG* status) = 0;
};

// The annotation layer of a class.  After a batch was added with some of
// its elements refused, the report names the first refused element's text
// (" - Source Text = ") and the reason.
struct IAnnotationGraphicsLayer : IUnknown {
    static constexpr IID iid = com::makeGuid("48E56B3F-EC3A-11D2-9F5C-00C04F6BC6A5");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT GetRefusalReport(BSTR* message, BSTR* detail) = 0;
};

// Adding element batches: one row per element, stored together.  S_FALSE
// when some elements were refused (the others are stored).
struct IGraphicsLayerBulkAdd : IUnknown {
    static constexpr IID iid = com::makeGuid("4AEDC069-B599-424B-A374-49602ABAD308");
    virtual HRESULT BeginAddElements() = 0;
    virtual HRESULT DoAddElements(IElementCollection* elements, LONG flags) = 0;
    virtual HRESULT EndAddElements() = 0;
};

// A layer over one feature class.
struct IFeatureLayer : IUnknown {
    static constexpr IID iid = com::makeGuid("40A9E885-5533-11D0-98BE-00805F7CED21");
    virtual HRESULT get_FeatureClass(IFeatureClass** featureClass) = 0;
};

// The reference scale of a new annotation class and its units (esriUnits).
struct IGraphicsLayerScale : IUnknown {
    static constexpr IID iid = com::makeGuid("85C3DAC5-6578-11D3-9FBA-00C04F6BC6A5");
    virtual HRESULT get_ReferenceScale(double* scale) = 0;
    virtual HRESULT put_ReferenceScale(double scale) = 0;
    virtual HRESULT get_Units(LONG* units) = 0;
    virtual HRESULT put_Units(LONG units) = 0;
};

// Opens the annotation layer of an existing class.
struct IGraphicsLayerFactory : IUnknown {
    static constexpr IID iid = com::makeGuid("34B2EF85-F4AC-11D1-A245-080009B6F22B");
    virtual HRESULT OpenGraphicsLayer(IFeatureWorkspace* workspace, IFeatureDataset* dataset, BSTR name,
                                      IAnnotationGraphicsLayer** layer) = 0;
};

// Creates a new annotation class, with its annotation classes, symbols and
// reference scale, in the workspace or in the feature dataset given.
struct IAnnotationLayerFactory : IUnknown {
    static constexpr IID iid = com::makeGuid("E1474078-0272-46DC-9B51-08E2997F4A43");
    virtual HRESULT CreateAnnotationLayer(IFeatureWorkspace* workspace, IFeatureDataset* dataset, BSTR name,
                                          IGeometryDef* geometryDef, IUID* instanceClsid,
                                          IAnnotationClassCollection* classes, IGraphicsLayerScale* scale,
                                          ISymbolCollection* symbols, VARIANT_BOOL autoCreate,
                                          VARIANT_BOOL updateOnModify, VARIANT_BOOL requireSymbolId,
                                          VARIANT_BOOL hasOverposter, IFeatureClass* linkedClass,
                                          BSTR configurationKeyword, IFeatureLayer** layer) = 0;
};

inline constexpr CLSID CLSID_ElementCollection = com::makeGuid("CE8F3972-E9BE-11D1-A232-080009B6F22B");
inline constexpr CLSID CLSID_GraphicsLayerFactory = com::makeGuid("34B2EF87-F4AC-11D1-A245-080009B6F22B");
inline constexpr CLSID CLSID_GraphicsLayerScale = com::makeGuid("85C3DAC6-6578-11D3-9FBA-00C04F6BC6A5");

inline constexpr IID IID_IElementCollection = IElementCollection::iid;
inline constexpr IID IID_IAnnotationElementCollection = IAnnotationElementCollection::iid;
inline constexpr IID IID_IAnnotationGraphicsLayer = IAnnotationGraphicsLayer::iid;
inline constexpr IID IID_IGraphicsLayerBulkAdd = IGraphicsLayerBulkAdd::iid;
inline constexpr IID IID_IFeatureLayer = IFeatureLayer::iid;
inline constexpr IID IID_IGraphicsLayerScale = IGraphicsLayerScale::iid;
inline constexpr IID IID_IGraphicsLayerFactory = IGraphicsLayerFactory::iid;
inline constexpr IID IID_IAnnotationLayerFactory = IAnnotationLayerFactory::iid;

COM_SMARTPTR_TYPEDEF(IElementCollection);
COM_SMARTPTR_TYPEDEF(IAnnotationElementCollection);
COM_SMARTPTR_TYPEDEF(IAnnotationGraphicsLayer);
COM_SMARTPTR_TYPEDEF(IGraphicsLayerBulkAdd);
COM_SMARTPTR_TYPEDEF(IFeatureLayer);
COM_SMARTPTR_TYPEDEF(IGraphicsLayerScale);
COM_SMARTPTR_TYPEDEF(IGraphicsLayerFactory);
COM_SMARTPTR_TYPEDEF(IAnnotationLayerFactory);
