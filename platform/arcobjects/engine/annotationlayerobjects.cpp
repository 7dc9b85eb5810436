/*
 * Creates and opens annotation classes and adds annotation elements to them in batches. The
 * factory opens an existing class, or creates one and gives its extension the scale, symbols and
 * classes, then wraps it in an AnnotationLayer. Callers gather elements in an ElementCollection
 * and pass it to DoAddElements between BeginAddElements and EndAddElements; a row is inserted for
 * each element that can be stored. An element that fails is counted rather than ending the batch,
 * and GetRefusalReport describes the first one. The count lasts until the next BeginAddElements.
 */
#include "arcobjects/engine/annotationlayerobjects.h"

#include "arcobjects/engine/annoclassobjects.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"
#include "com/bstr.h"

namespace aoengine {

namespace {

// Hands out a borrowed pointer with a reference added for the caller, who must release it. A null
// object is no error: the caller gets null and S_OK.
template <class I>
HRESULT handOut(I* object, I** out)
{
    AOE_CHECK_OUT(out);
    *out = object;
    if (object)
        object->AddRef();
    return S_OK;
}

// The description the last failing call left, or its HRESULT.
std::u16string lastErrorText(HRESULT hr)
{
    // GetErrorInfo takes the error object off the thread, so this works once per failure and
    // should run before other calls can replace the description.
    com::Ptr<IErrorInfo> info;
    com::Bstr description;
    if (GetErrorInfo(0, &info) == S_OK && info && SUCCEEDED(info->GetDescription(description.out())) &&
        !com::bstrView(description.get()).empty())
        return std::u16string(com::bstrView(description.get()));
    // The code is printed as a signed decimal: E_INVALIDARG, 0x80070057, becomes "HRESULT
    // -2147024809". The text is plain ASCII, so widening it char by char is enough.
    const std::string text = "HRESULT " + std::to_string(static_cast<int32_t>(hr));
    return std::u16string(text.begin(), text.end());
}

// An element that is null or offers no ITextElement gives an empty text, so a report can still be
// made for it.
std::u16string elementText(IElement* element)
{
    com::Ptr<ITextElement> text;
    com::Bstr value;
    if (element && SUCCEEDED(element->QueryInterface(IID_ITextElement, reinterpret_cast<void**>(&text))) &&
        text && SUCCEEDED(text->get_Text(value.out())))
        return std::u16string(com::bstrView(value.get()));
    return {};
}

}  // namespace

// ElementCollection

HRESULT ElementCollection::Clear()
{
    COM_FAULT_POINT("IElementCollection::Clear");
    entries_.clear();
    return S_OK;
}

HRESULT ElementCollection::Add(IElement* element, LONG linkedFeatureId)
{
    COM_FAULT_POINT("IElementCollection::Add");
    // An element added without annotation details gets class -1 and status 0, the values
    // QueryAnnotation later answers for it.
    return AddAnnotation(element, linkedFeatureId, -1, 0);
}

HRESULT ElementCollection::get_Count(LONG* count)
{
    COM_FAULT_POINT("IElementCollection::get_Count");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(entries_.size());
    return S_OK;
}

HRESULT ElementCollection::QueryItem(LONG index, IElement** element, LONG* linkedFeatureId)
{
    COM_FAULT_POINT("IElementCollection::QueryItem");
    // The class and status are read into locals and dropped, since this interface has no place for
    // them.
    LONG classId = -1, status = 0;
    return QueryAnnotation(index, element, linkedFeatureId, &classId, &status);
}

HRESULT ElementCollection::AddAnnotation(IElement* element, LONG linkedFeatureId, LONG annotationClassId,
                                         LONG status)
{
    COM_FAULT_POINT("IAnnotationElementCollection::AddAnnotation");
    // A null element is refused here, so a stored entry always has one and QueryAnnotation never
    // answers S_OK with a null element.
    if (!element)
        return fail(E_POINTER, "No element to add.", IID_IElementCollection);
    entries_.push_back(Entry{com::Ptr<IElement>(element), linkedFeatureId, annotationClassId, status});
    return S_OK;
}

HRESULT ElementCollection::QueryAnnotation(LONG index, IElement** element, LONG* linkedFeatureId,
                                           LONG* annotationClassId, LONG* status)
{
    COM_FAULT_POINT("IAnnotationElementCollection::QueryAnnotation");
    AOE_CHECK_OUT(element);
    AOE_CHECK_OUT(linkedFeatureId);
    AOE_CHECK_OUT(annotationClassId);
    AOE_CHECK_OUT(status);
    *element = nullptr;
    // Valid indexes run from 0 to the count less one. Outside them the call fails and the element
    // is null, but the three numbers are left as the caller had them.
    if (index < 0 || index >= static_cast<LONG>(entries_.size()))
        return fail(E_INVALIDARG, "No element at that index.", IID_IElementCollection);
    const Entry& entry = entries_[static_cast<size_t>(index)];
    *linkedFeatureId = entry.linkedFeatureId;
    *annotationClassId = entry.annotationClassId;
    *status = entry.status;
    return handOut(entry.element.GetInterfacePtr(), element);
}

// AnnotationLayer

HRESULT AnnotationLayer::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IAnnotationGraphicsLayer::get_Name");
    return copyText(name_, name);
}

// The report can be read during a run or after EndAddElements, which leaves the counters alone.
// With two refusals in a layer named Roads, the first of text Main St, the message is "2
// annotation element(s) of Roads were refused - Source Text = Main St", and the detail is the
// reason for that first refusal. Without a refusal the source text is left out and the detail is
// empty.
HRESULT AnnotationLayer::GetRefusalReport(BSTR* message, BSTR* detail)
{
    COM_FAULT_POINT("IAnnotationGraphicsLayer::GetRefusalReport");
    const std::string count = std::to_string(refused_);
    const std::u16string head = refused_ == 0 ? u"No annotation element of " + name_ + u" was refused"
                                              : std::u16string(count.begin(), count.end()) +
                                                    u" annotation element(s) of " + name_ + u" were refused";
    if (HRESULT hr = copyText(refused_ == 0 ? head : head + u" - Source Text = " + refusedText_, message);
        FAILED(hr))
        return hr;
    return copyText(refusedReason_, detail);
}

// Starting a run forgets the refusals of the run before, so read the report first. Calling it
// again during a run restarts the count as well.
HRESULT AnnotationLayer::BeginAddElements()
{
    COM_FAULT_POINT("IGraphicsLayerBulkAdd::BeginAddElements");
    adding_ = true;
    refused_ = 0;
    refusedText_.clear();
    refusedReason_.clear();
    return S_OK;
}

// Only the run's state ends here. DoAddElements flushes its own cursor, so no rows are waiting for
// this call.
HRESULT AnnotationLayer::EndAddElements()
{
    COM_FAULT_POINT("IGraphicsLayerBulkAdd::EndAddElements");
    if (!adding_)
        return fail(E_UNEXPECTED, "No elements are being added.", IID_IGraphicsLayerBulkAdd);
    adding_ = false;
    return S_OK;
}

HRESULT AnnotationLayer::get_FeatureClass(IFeatureClass** featureClass)
{
    COM_FAULT_POINT("IFeatureLayer::get_FeatureClass");
    return handOut(featureClass_.GetInterfacePtr(), featureClass);
}

// Copies the whole batch into items, in collection order, before anything is stored. The first
// element that cannot be read fails the batch.
HRESULT AnnotationLayer::readBatch(IElementCollection* elements, std::vector<Item>& items)
{
    LONG count = 0;
    if (HRESULT hr = elements->get_Count(&count); FAILED(hr))
        return hr;
    // This interface is optional, so the result of the query is ignored and a null pointer selects
    // the plain path below. There only the element and linked feature are read, and the class and
    // status keep the values Item starts with.
    com::Ptr<IAnnotationElementCollection> annotations;
    (void)elements->QueryInterface(IID_IAnnotationElementCollection, reinterpret_cast<void**>(&annotations));
    items.resize(static_cast<size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        Item& item = items[static_cast<size_t>(i)];
        const HRESULT hr = annotations ? annotations->QueryAnnotation(i, &item.element, &item.linkedFeatureId,
                                                                      &item.annotationClassId, &item.status)
                                       : elements->QueryItem(i, &item.element, &item.linkedFeatureId);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The row holds what a stored annotation feature holds: the element, the
// linked feature, the annotation class and the status.
HRESULT AnnotationLayer::storeItem(ITable* table, ICursor* cursor, const Item& item)
{
    com::Ptr<IRowBuffer> buffer;
    if (HRESULT hr = table->CreateRowBuffer(&buffer); FAILED(hr))
        return hr;
    com::Ptr<IAnnotationFeature> feature;
    com::Ptr<IAnnotationFeature2> second;
    // The row buffer must offer both annotation interfaces: the element and linked feature are set
    // through the first, the class and status through the second.
    if (HRESULT hr = buffer->QueryInterface(IID_IAnnotationFeature, reinterpret_cast<void**>(&feature));
        FAILED(hr))
        return hr;
    if (HRESULT hr = buffer->QueryInterface(IID_IAnnotationFeature2, reinterpret_cast<void**>(&second));
        FAILED(hr))
        return hr;
    // Each step runs only if the one before it succeeded, so a partly filled buffer is never
    // inserted and hr keeps the first failure.
    HRESULT hr = feature->put_Annotation(item.element);
    if (SUCCEEDED(hr))
        hr = feature->put_LinkedFeatureID(item.linkedFeatureId);
    if (SUCCEEDED(hr))
        hr = second->put_AnnotationClassID(item.annotationClassId);
    if (SUCCEEDED(hr))
        hr = second->put_Status(item.status);
    // InsertRow needs somewhere to put the new object id, which is not used here.
    com::Variant oid;
    return SUCCEEDED(hr) ? cursor->InsertRow(buffer, oid.out()) : hr;
}

// Counts every refusal but keeps the text and reason of the first only. The count is raised before
// the test returns: the first call sees 0 and records, the second sees 1 and leaves with the count
// at 2. Call it directly after the failure, while the thread's error description still belongs to
// it.
void AnnotationLayer::noteRefusal(const Item& item, HRESULT hr)
{
    if (refused_++ > 0)
        return;
    refusedText_ = elementText(item.element);
    refusedReason_ = lastErrorText(hr);
}

// Stores one batch and may be called many times in a run. S_OK means that all elements were stored
// and S_FALSE that some were refused. SUCCEEDED holds for both, so callers must compare with
// S_FALSE to notice refusals.
HRESULT AnnotationLayer::DoAddElements(IElementCollection* elements, LONG flags)
{
    COM_FAULT_POINT("IGraphicsLayerBulkAdd::DoAddElements");
    (void)flags;  // no options are known
    if (!elements)
        return fail(E_POINTER, "No elements to add.", IID_IGraphicsLayerBulkAdd);
    if (!adding_)
        return fail(E_UNEXPECTED, "BeginAddElements was not called.", IID_IGraphicsLayerBulkAdd);
    std::vector<Item> items;
    // The batch is read before the cursor is opened, so an unreadable collection stores nothing.
    if (HRESULT hr = readBatch(elements, items); FAILED(hr))
        return hr;
    com::Ptr<ITable> table(featureClass_);
    com::Ptr<ICursor> cursor;
    if (!table)
        return fail(E_UNEXPECTED, "The layer has no feature class.", IID_IGraphicsLayerBulkAdd);
    if (HRESULT hr = table->Insert(VARIANT_TRUE, &cursor); FAILED(hr))
        return hr;
    // The count runs on across batches, so this call's refusals are told by comparison: from 2 to
    // 3 answers S_FALSE, while staying at 2 answers S_OK although earlier batches had refusals.
    const LONG before = refused_;
    for (const Item& item : items)
        if (HRESULT hr = storeItem(table, cursor, item); FAILED(hr))
            noteRefusal(item, hr);
    // The insert cursor is buffered, so rows may still be waiting until this flush. Its failure
    // outranks the S_FALSE for refused elements.
    if (HRESULT hr = cursor->Flush(); FAILED(hr))
        return hr;
    return refused_ > before ? S_FALSE : S_OK;
}

// GraphicsLayerScale

HRESULT GraphicsLayerScale::get_ReferenceScale(double* scale)
{
    COM_FAULT_POINT("IGraphicsLayerScale::get_ReferenceScale");
    AOE_CHECK_OUT(scale);
    *scale = referenceScale_;
    return S_OK;
}

HRESULT GraphicsLayerScale::put_ReferenceScale(double scale)
{
    COM_FAULT_POINT("IGraphicsLayerScale::put_ReferenceScale");
    referenceScale_ = scale;
    return S_OK;
}

HRESULT GraphicsLayerScale::get_Units(LONG* units)
{
    COM_FAULT_POINT("IGraphicsLayerScale::get_Units");
    AOE_CHECK_OUT(units);
    *units = units_;
    return S_OK;
}

HRESULT GraphicsLayerScale::put_Units(LONG units)
{
    COM_FAULT_POINT("IGraphicsLayerScale::put_Units");
    units_ = units;
    return S_OK;
}

// GraphicsLayerFactory

HRESULT GraphicsLayerFactory::OpenGraphicsLayer(IFeatureWorkspace* workspace, IFeatureDataset* dataset,
                                                BSTR name, IAnnotationGraphicsLayer** layer)
{
    COM_FAULT_POINT("IGraphicsLayerFactory::OpenGraphicsLayer");
    AOE_CHECK_OUT(layer);
    *layer = nullptr;
    (void)dataset;  // class names are unique in a workspace
    if (!workspace)
        return fail(E_POINTER, "No workspace to open the layer in.", IID_IGraphicsLayerFactory);
    com::Ptr<IFeatureClass> featureClass;
    if (HRESULT hr = workspace->OpenFeatureClass(name, &featureClass); FAILED(hr))
        return hr;
    esriFeatureType type = esriFTSimple;
    if (HRESULT hr = featureClass->get_FeatureType(&type); FAILED(hr))
        return hr;
    // Opening succeeds for any feature class, so the type is checked here. Adding to a class of
    // another type would otherwise fail later, element by element.
    if (type != esriFTAnnotation)
        return fail(E_INVALIDARG,
                    u"The class " + std::u16string(com::bstrView(name)) + u" holds no annotation.",
                    IID_IGraphicsLayerFactory);
    return com::make<AnnotationLayer>(featureClass, std::u16string(com::bstrView(name)))
        ->QueryInterface(IID_IAnnotationGraphicsLayer, reinterpret_cast<void**>(layer));
}

HRESULT GraphicsLayerFactory::CreateAnnotationLayer(IFeatureWorkspace* workspace, IFeatureDataset* dataset,
                                                    BSTR name, IGeometryDef* geometryDef, IUID* instanceClsid,
                                                    IAnnotationClassCollection* classes,
                                                    IGraphicsLayerScale* scale, ISymbolCollection* symbols,
                                                    VARIANT_BOOL autoCreate, VARIANT_BOOL updateOnModify,
                                                    VARIANT_BOOL requireSymbolId, VARIANT_BOOL hasOverposter,
                                                    IFeatureClass* linkedClass, BSTR configurationKeyword,
                                                    IFeatureLayer** layer)
{
    COM_FAULT_POINT("IAnnotationLayerFactory::CreateAnnotationLayer");
    AOE_CHECK_OUT(layer);
    *layer = nullptr;
    // Drawing and linking options do not change what is stored here.
    (void)autoCreate, (void)updateOnModify, (void)requireSymbolId, (void)hasOverposter, (void)linkedClass;
    // These five are required. The dataset, instance CLSID and linked class may be null.
    if (!workspace || !geometryDef || !classes || !scale || !symbols)
        return fail(E_POINTER,
                    "An annotation class needs a workspace, a geometry, classes, a scale and symbols.",
                    IID_IAnnotationLayerFactory);
    com::Ptr<IFieldsEdit> fields;
    {
        com::Ptr<IFields> required;
        if (HRESULT hr = com::make<AnnotationClassDescription>()->get_RequiredFields(&required); FAILED(hr))
            return hr;
        // The assignment asks the required fields for their editing interface. The inner block
        // then releases the plain one.
        fields = required;
    }
    // The shape takes the geometry definition given.
    LONG shapeIndex = -1;
    // FindField can succeed and still answer -1 for a missing field, so both the result and the
    // index are tested. A missing SHAPE becomes E_UNEXPECTED.
    if (HRESULT hr = fields->FindField(com::Bstr(u"SHAPE").get(), &shapeIndex); FAILED(hr) || shapeIndex < 0)
        return FAILED(hr) ? hr : E_UNEXPECTED;
    com::Ptr<IField> shape;
    fields->get_Field(shapeIndex, &shape);
    // This must come before the class is created, because the field list passed then fixes its
    // geometry.
    if (HRESULT hr = com::Ptr<IFieldEdit>(shape)->putref_GeometryDef(geometryDef); FAILED(hr))
        return hr;
    // The instance CLSID is the caller's, if given. The extension starts null, so it always takes
    // the annotation default in the loop below; setUpExtension depends on that extension offering
    // IAnnoClassAdmin.
    com::Ptr<IUID> instance(instanceClsid), extension;
    for (auto [uid, text] :
         {std::pair{&instance, kAnnotationFeatureClsid}, {&extension, kAnnotationExtensionClsid}}) {
        // The pair holds a pointer to the smart pointer, so filling it here sets the local
        // variable itself. A CLSID already given is left alone.
        if (*uid)
            continue;
        if (HRESULT hr =
                CoCreateInstance(CLSID_UID, nullptr, CLSCTX_ALL, IID_IUID, reinterpret_cast<void**>(uid));
            FAILED(hr))
            return hr;
        const std::string clsid(text);
        (*uid)->put_Value(com::Variant(std::u16string_view(std::u16string(clsid.begin(), clsid.end()))));
    }
    com::Ptr<IFeatureClass> created;
    // With a feature dataset the class is created inside it, otherwise it stands alone in the
    // workspace. The arguments are the same for both.
    const HRESULT hr =
        dataset ? dataset->CreateFeatureClass(name, fields, instance, extension, esriFTAnnotation,
                                              com::Bstr(u"SHAPE").get(), configurationKeyword, &created)
                : workspace->CreateFeatureClass(name, fields, instance, extension, esriFTAnnotation,
                                                com::Bstr(u"SHAPE").get(), configurationKeyword, &created);
    if (FAILED(hr))
        return hr;
    // By now the class exists in the workspace, so a failed setup has to remove it again. The
    // caller gets the setup's code, whatever Delete answers, and the same name can be tried again
    // once the class is gone.
    if (HRESULT set = setUpExtension(created, classes, scale, symbols); FAILED(set)) {
        // A class without its annotation classes and symbols is no use.
        if (com::Ptr<IDataset> made{created})
            made->Delete();
        return set;
    }
    return com::make<AnnotationLayer>(created, std::u16string(com::bstrView(name)))
        ->QueryInterface(IID_IFeatureLayer, reinterpret_cast<void**>(layer));
}

// Copies the scale, units, symbols and classes to the extension of the new class. It changes
// nothing else, so undoing a failure is left to CreateAnnotationLayer.
HRESULT GraphicsLayerFactory::setUpExtension(IFeatureClass* created, IAnnotationClassCollection* classes,
                                             IGraphicsLayerScale* scale, ISymbolCollection* symbols)
{
    com::Ptr<IUnknown> extension;
    if (HRESULT hr = com::Ptr<IClass>(created)->get_Extension(&extension); FAILED(hr))
        return hr;
    // The conversion queries for the interface and leaves null if the extension lacks it or there
    // is none. Both cases end in the same error.
    com::Ptr<IAnnoClassAdmin> admin(extension);
    if (!admin)
        return fail(E_UNEXPECTED, "The new class has no annotation class extension.",
                    IID_IAnnotationLayerFactory);
    double referenceScale = 0.0;
    LONG units = 0;
    // The chain stops at the first failure and keeps its code, so no later setting is applied
    // after one was refused.
    HRESULT hr = scale->get_ReferenceScale(&referenceScale);
    if (SUCCEEDED(hr))
        hr = scale->get_Units(&units);
    if (SUCCEEDED(hr))
        hr = admin->put_ReferenceScale(referenceScale);
    if (SUCCEEDED(hr))
        hr = admin->put_ReferenceScaleUnits(units);
    if (SUCCEEDED(hr))
        hr = admin->putref_SymbolCollection(symbols);
    if (SUCCEEDED(hr))
        hr = admin->putref_AnnoClasses(classes);
    // UpdateProperties comes last so that it runs only after all the settings were accepted, and
    // its result is that of the whole setup.
    return SUCCEEDED(hr) ? admin->UpdateProperties() : hr;
}

// AnnotationLayer is not registered, because it needs a feature class and a name to be made.
// Callers get one from the factory.
void registerAnnotationLayerClasses()
{
    com::registerClass(CLSID_ElementCollection, [](REFIID iid, void** out) -> HRESULT {
        return com::make<ElementCollection>()->QueryInterface(iid, out);
    });
    com::registerClass(CLSID_GraphicsLayerScale, [](REFIID iid, void** out) -> HRESULT {
        return com::make<GraphicsLayerScale>()->QueryInterface(iid, out);
    });
    com::registerClass(CLSID_GraphicsLayerFactory, [](REFIID iid, void** out) -> HRESULT {
        return com::make<GraphicsLayerFactory>()->QueryInterface(iid, out);
    });
}

}  // namespace aoengine
