// Helpers of the annotation tests: annotation and dimension classes built
// through the engine's own interfaces, and reading every feature of a
// class through the plug-in's cursor.
#pragma once

#include "datasettesting.h"

#include "annotation/geodbannotationkinds.h"
#include "dataset/geodbquery.h"
#include "dataset/igeodbcursor.h"
#include "dataset/igeodbtable.h"

#include "arcobjects/dimension.h"

#include <memory>
#include <vector>

namespace annotest {

using namespace dstest;

// The cursors make annotation features through the makers the kinds
// register; the plug-in registers them when it makes a reader or writer,
// these tests drive the cursors without one.
inline const bool kAnnotationKindsRegistered = (registerAnnotationKinds(), true);

// The object id and a polygon shape field come first, then the caller's fields in their order. A
// refused creation is recorded by EXPECT_EQ and the function goes on to return featureClass, since
// gtest's ASSERT macros cannot be used in a function that returns a value. Callers that need a
// class must therefore look at the recorded failure.
inline com::Ptr<IFeatureClass> makeClassOfType(IWorkspace* workspace, const std::u16string& name,
                                               esriFeatureType type, const std::vector<FieldSpec>& specs,
                                               ISpatialReference* reference, const char* clsid,
                                               const char* extClsid)
{
    // The shape is a polygon whatever feature type is asked for, and the reference is passed on
    // even when it is null. CreateFeatureClass below is told that the shape field is called Shape.
    std::vector<com::Ptr<IField>> list{field({u"OBJECTID", esriFieldTypeOID}),
                                       shapeField({esriGeometryPolygon, false, false, reference})};
    for (const FieldSpec& spec : specs)
        list.push_back(field(spec));
    // CreateFeatureClass takes the id of the row objects before the id of the class extension,
    // both as IUID objects. Swapping the two would still compile, because they have the same type.
    com::Ptr<IUID> instance = create<IUID>(CLSID_UID);
    instance->put_Value(com::Variant(std::u16string_view(u16(clsid))));
    com::Ptr<IUID> extension = create<IUID>(CLSID_UID);
    extension->put_Value(com::Variant(std::u16string_view(u16(extClsid))));
    com::Ptr<IFeatureClass> featureClass;
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureClass(
                  bstr(name).get(), fields(list), instance, extension, type, bstr(u"Shape").get(), nullptr,
                  &featureClass),
              S_OK);
    return featureClass;
}

// The extra fields come from kDimensionFields, so a change to that table reaches this class too.
// The null argument leaves the class without a spatial reference.
inline com::Ptr<IFeatureClass> makeDimensionClass(IWorkspace* workspace, const std::u16string& name)
{
    std::vector<FieldSpec> specs;
    for (const auto& [field, type] : kDimensionFields)
        specs.push_back({field, type});
    return makeClassOfType(workspace, name, esriFTDimension, specs, nullptr, kDimensionFeatureClsid,
                           kDimensionExtensionClsid);
}

// Every feature of the dataset, in delivery order.
inline std::vector<std::unique_ptr<orxhost::HostFeature>>
readAll(IORXLogFile& log, GeodbReaderSettings& settings, IGeodbTable& table)
{
    // The query needs its table before runSearch, which hands the cursor back through its
    // reference argument.
    GeodbQuery query(&log, &settings);
    EXPECT_EQ(query.setTable(table), 0u);
    IGeodbCursor* cursor = nullptr;
    EXPECT_EQ(query.runSearch(nullptr, cursor), 0u);
    std::vector<std::unique_ptr<orxhost::HostFeature>> features;
    // A failed search has already been recorded above; returning an empty list keeps the loop from
    // using a null cursor.
    if (!cursor)
        return features;
    // The bound keeps a cursor that never reports its end from hanging the tests. Each call
    // counts, also one that yields no feature, so a class of more than 200 rows would come back
    // cut short.
    for (int guard = 0; guard < 200; ++guard) {
        auto feature = std::make_unique<orxhost::HostFeature>();
        bool got = false, end = false;
        // An error status ends the loop just as the end of the rows does and is not recorded here.
        // Callers notice a broken read by the number of features.
        if (cursor->readNextFeature(*feature, got, end) != 0 || end)
            break;
        // A call may succeed without a feature and without being the end; such a row is passed
        // over and reading goes on.
        if (got)
            features.push_back(std::move(feature));
    }
    // The cursor belongs to this function and is deleted while the query that made it still
    // exists.
    delete cursor;
    return features;
}

inline double real(const IORXFeature& feature, const char* name)
{
    // The odd start value makes a missing attribute fail the caller's comparison as well, instead
    // of passing where 0 is expected.
    double value = -12345.0;
    EXPECT_TRUE(feature.getAttributeReal(name, value)) << name;
    return value;
}

}  // namespace annotest

#include "annotation/geodbannotationfeatureclass.h"
#include "arcobjects/annotation.h"
#include "arcobjects/cim.h"
#include "core/geodbformattypes.h"
#include "core/writersettings.h"

namespace annotest {

// A classic annotation class in no coordinate system, whose reference
// scale is in the given units, holding the two text symbols given.
inline com::Ptr<IFeatureClass> makeAnnotationClass(IWorkspace* workspace, const std::u16string& name,
                                                   double referenceScale, LONG units,
                                                   const std::string& symbols,
                                                   ISpatialReference* reference = nullptr)
{
    // OBJECTID and Shape are added by makeClassOfType. The status field is the one that
    // makeProAnnotationClass does without.
    std::vector<FieldSpec> specs{{kAnnoFeatureIdField, esriFieldTypeInteger},
                                 {kAnnoClassIdField, esriFieldTypeInteger},
                                 {kAnnoSymbolIdField, esriFieldTypeInteger},
                                 {kAnnoStatusField, esriFieldTypeSmallInteger},
                                 {kAnnoElementField, esriFieldTypeBlob}};
    com::Ptr<IFeatureClass> annotation = makeClassOfType(workspace, name, esriFTAnnotation, specs, reference,
                                                         kAnnotationFeatureClsid, kAnnotationExtensionClsid);
    // Creating the class leaves no place for a scale or symbols, so they follow as properties of
    // its extension once the class exists.
    com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
    properties->SetProperty(bstr(kAnnoReferenceScaleProperty).get(), com::Variant(referenceScale));
    // The cast settles which integer type the variant holds, whatever type LONG stands for.
    properties->SetProperty(bstr(kAnnoReferenceScaleUnitsProperty).get(),
                            com::Variant(static_cast<int32_t>(units)));
    // The symbols are JSON text and are passed on unparsed; "[]" gives a class with an empty list.
    properties->SetProperty(bstr(kAnnoSymbolsProperty).get(),
                            com::Variant(std::u16string_view(u16(symbols))));
    com::Ptr<IUID> extension = create<IUID>(CLSID_UID);
    extension->put_Value(com::Variant(std::u16string_view(u16(kAnnotationExtensionClsid))));
    // The extension id is the one the class was created with, so this call keeps the kind of
    // extension and supplies its properties.
    EXPECT_EQ(com::Ptr<IClassSchemaEdit>(annotation)->AlterClassExtensionCLSID(extension, properties), S_OK);
    return annotation;
}

// Red sits in the lowest byte, so rgb(255, 0, 0) is 255 and rgb(0, 0, 255) is 0xFF0000. Components
// are not masked: a value above 255 would spill into the next colour.
inline com::Ptr<IColor> rgb(LONG red, LONG green, LONG blue)
{
    com::Ptr<IColor> color = create<IColor>(CLSID_RgbColor);
    color->put_RGB(red | (green << 8) | (blue << 16));
    return color;
}

inline com::Ptr<ITextSymbol> textSymbol(double size, bool bold, LONG horizontal, LONG vertical)
{
    com::Ptr<ITextSymbol> symbol = create<ITextSymbol>(CLSID_TextSymbol);
    com::Ptr<IFont> font = create<IFont>(CLSID_StdFont);
    // CY counts ten-thousandths, so a size of 10 points is stored as 100000. The cast drops any
    // finer fraction.
    font->put_Size(CY{static_cast<int64_t>(size * 10000)});
    font->put_Bold(bold ? TRUE : FALSE);
    symbol->put_Font(font);
    // The size is given to the symbol as well as to its font, and after the font, so that both
    // carry the same value.
    symbol->put_Size(size);
    symbol->put_HorizontalAlignment(horizontal);
    symbol->put_VerticalAlignment(vertical);
    return symbol;
}

// Stores an annotation row holding a text element.
inline LONG storeText(IFeatureClass* annotation, const std::u16string& text, ITextSymbol* symbol,
                      IGeometry* where, LONG symbolId, LONG linkedId = -1)
{
    // The element gets its text, symbol, place and symbol id before the row takes it, so the row
    // is handed a finished element. Both a whole symbol and an id are set, which lets a test pair
    // a symbol with the class symbol it refers to.
    com::Ptr<ITextElement> element = create<ITextElement>(CLSID_TextElement);
    element->put_Text(bstr(text).get());
    element->put_Symbol(symbol);
    // IElement, ISymbolCollectionElement and ITextElement are interfaces of one object; the
    // com::Ptr conversions ask it for the other ones.
    com::Ptr<IElement>(element)->put_Geometry(where);
    com::Ptr<ISymbolCollectionElement>(element)->put_SymbolID(symbolId);
    com::Ptr<IFeature> row;
    // The new row exists in memory until Store below writes it, so every property has to be set in
    // between.
    EXPECT_EQ(annotation->CreateFeature(&row), S_OK);
    com::Ptr<IAnnotationFeature> feature(row);
    EXPECT_EQ(feature->put_Annotation(com::Ptr<IElement>(element)), S_OK);
    EXPECT_EQ(feature->put_LinkedFeatureID(linkedId), S_OK);
    EXPECT_EQ(com::Ptr<IAnnotationFeature2>(row)->put_AnnotationClassID(0), S_OK);
    EXPECT_EQ(row->Store(), S_OK);
    // The id is read after Store and stays 0 if the row cannot give one.
    LONG oid = 0;
    row->get_OID(&oid);
    return oid;
}

// The classic class of the generated geodatabase: two symbols referenced
// by id, a callout, a curved baseline and a text of two lines.
inline com::Ptr<IFeatureClass> makeGeneratedLabels(IWorkspace* workspace)
{
    com::Ptr<IFeatureClass> labels =
        makeAnnotationClass(workspace, u"Labels", 2000.0, 9, R"([{"id":0},{"id":1}])");
    com::Ptr<ITextSymbol> body = textSymbol(10.0, false, 0, 3);
    body->put_Color(rgb(255, 255, 255));
    com::Ptr<ITextSymbol> heading = textSymbol(72.0, true, 2, 1);
    com::Ptr<ILineCallout> callout = create<ILineCallout>(CLSID_LineCallout);
    callout->put_Gap(2.0);
    callout->put_Style(5);
    com::Ptr<ITextMargins>(callout)->PutMargins(1.0, 1.0, 1.0, 1.0);
    // The callout hangs on the heading symbol as its text background, so of the three texts below
    // just "Quay" has one.
    com::Ptr<IFormattedTextSymbol>(heading)->put_Background(com::Ptr<ITextBackground>(callout));
    storeText(labels, u"River\nRoad", body, point(10.0, 20.0), 0);
    storeText(labels, u"Quay", heading, point(100.0, 200.0), 1);
    com::Ptr<IConstructCircularArc> arc = create<IConstructCircularArc>(CLSID_CircularArc);
    // The arc runs from (0, 0) through (50, 50) to (100, 0), half a circle of radius 50 around
    // (50, 0). It is wrapped in a polyline because the element takes a whole geometry and not a
    // bare segment.
    arc->ConstructThreePoints(point(0.0, 0.0), point(50.0, 50.0), point(100.0, 0.0), VARIANT_FALSE);
    com::Ptr<ISegmentCollection> baseline = create<ISegmentCollection>(CLSID_Polyline);
    baseline->AddSegment(com::Ptr<ISegment>(arc), nullptr, nullptr);
    storeText(labels, u"Road", body, com::Ptr<IGeometry>(baseline), 0);
    return labels;
}

// Unlike makeAnnotationClass, this class has no status field, its extension is the Pro one, and
// the properties hold a reference scale without units or symbols.
inline com::Ptr<IFeatureClass> makeProAnnotationClass(IWorkspace* workspace, const std::u16string& name,
                                                      double referenceScale, ISpatialReference* reference)
{
    std::vector<FieldSpec> specs{{kAnnoFeatureIdField, esriFieldTypeInteger},
                                 {kAnnoClassIdField, esriFieldTypeInteger},
                                 {kAnnoSymbolIdField, esriFieldTypeInteger},
                                 {kAnnoElementField, esriFieldTypeBlob}};
    com::Ptr<IFeatureClass> pro = makeClassOfType(workspace, name, esriFTAnnotation, specs, reference,
                                                  kAnnotationFeatureClsid, kProAnnotationExtensionClsid);
    com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
    properties->SetProperty(bstr(kAnnoReferenceScaleProperty).get(), com::Variant(referenceScale));
    com::Ptr<IUID> extension = create<IUID>(CLSID_UID);
    extension->put_Value(com::Variant(std::u16string_view(u16(kProAnnotationExtensionClsid))));
    // The scale can be set only on an existing class, hence the second use of the same extension
    // id.
    EXPECT_EQ(com::Ptr<IClassSchemaEdit>(pro)->AlterClassExtensionCLSID(extension, properties), S_OK);
    return pro;
}

// A writer of a new file geodatabase for an installed ArcGIS Pro: the
// fixture of the annotation writing tests.
class AnnotationWritingTest : public HostTest {
protected:
    // The base fixture is set up first. Writer and reader settings must name the same format,
    // since each test writes with the one and reads with the other.
    void SetUp() override
    {
        HostTest::SetUp();
        writer.formatType = kFormatFile;
        writer.productIsArcGISPro = 1;
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
    }

    // The features of the classic annotation class `name` of the workspace,
    // read back through the plug-in.
    std::vector<std::unique_ptr<orxhost::HostFeature>> readClassicBack(const char* name)
    {
        // The class is opened again by name, so the features come from the workspace and not from
        // objects the writing left behind.
        com::Ptr<IFeatureClass> annotation;
        EXPECT_EQ(
            com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u16(name)).get(), &annotation),
            S_OK);
        settings.currentTableName = ORXObsoleteStringImp(name);
        GeodbAnnotationFeatureClass_v9 dataset(orxhost::HostString(name), &log, orxhost::HostString(""),
                                               &settings);
        // The dataset has to be bound to the opened class before readAll can query it. It ends
        // with this function, while the features belong to the caller.
        EXPECT_EQ(dataset.initializeForReading(datasetOf(annotation)), 0u);
        return readAll(log, settings, dataset);
    }

    // Members are destroyed in reverse order, so the workspace is released before the directory
    // that holds its files. The writer settings take the address of the base fixture's log, which
    // is constructed earlier.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    GeodbWriterSettings writer{&log};
    ParameterDictionary parameters{orxHashString, 16, orxEqualString};
};

}  // namespace annotest
