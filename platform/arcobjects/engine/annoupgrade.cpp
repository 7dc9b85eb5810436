/*
 * Upgrades a classic annotation class in place: its symbols, label classes and texts are rebuilt
 * as CIM objects and the class gets the Pro extension. Control runs in two phases. The first reads
 * the extension and the rows, converts them in memory and keeps the old extension, its properties
 * and the stored elements. The second changes the extension and then writes the converted graphics
 * by row id; if a row fails there, the kept values are put back. A new check that can refuse a
 * class therefore belongs in the first phase.
 */
#include "arcobjects/engine/annoupgrade.h"
#include "arcobjects/engine/recordvalues.h"

#include "arcobjects/engine/annoclassobjects.h"
#include "arcobjects/engine/cimobjects.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/gpgeoprocessor.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/annotation.h"
#include "arcobjects/cim.h"
#include "arcobjects/dataset.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "com/bstr.h"

#include <string>
#include <utility>
#include <vector>

namespace aoengine {

namespace {

using json = nlohmann::json;

template <class I>
com::Ptr<I> makeCim(const char* kind)
{
    return com::Ptr<I>(cimObjectFromRecord(json{{"kind", kind}}));
}

// The CIM's horizontal alignments are left, right, center, justify; the
// classic ones left, center, right, full.  Vertical ones agree.
LONG cimHorizontalAlignment(LONG classic)
{
    // The index is the classic code and the entry the CIM one: classic center 1 gives 2, classic
    // right 2 gives 1. A code outside 0 to 3 becomes 0, left.
    static const LONG codes[] = {0, 2, 1, 3};
    return classic >= 0 && classic < 4 ? codes[classic] : 0;
}

// The CIM symbol takes a style name in place of separate bold and italic flags, so the four
// combinations need a name each. The results are literals that nobody has to free.
const char16_t* fontStyleName(bool bold, bool italic)
{
    if (bold)
        return italic ? u"Bold Italic" : u"Bold";
    return italic ? u"Italic" : u"Regular";
}

com::Ptr<IUnknown> cimFill(LONG rgb)
{
    com::Ptr<IDoubleArray> values(static_cast<IDoubleArray*>(com::make<DoubleArray>()));
    // The low byte is red, so 0x336699 gives 153, 102, 51. Masking keeps bits above the third
    // byte, and the sign of a negative LONG, out of the values. The order matters, since the array
    // has positions and no channel names.
    for (double value : {double(rgb & 0xFF), double((rgb >> 8) & 0xFF), double((rgb >> 16) & 0xFF), 255.0})
        (void)values->Add(value);  // adding never fails
    com::Ptr<ICIMRGBColor> colour = makeCim<ICIMRGBColor>("cimRGBColor");
    (void)colour->put_Values(values);
    com::Ptr<ICIMSolidFill> fill = makeCim<ICIMSolidFill>("cimSolidFill");
    (void)fill->put_Color(colour);
    // Text is filled through a polygon symbol, so the colour is wrapped twice: first in a solid
    // fill, then in the polygon symbol that has the fill as its layer. Strokes take the bare
    // colour, which cimColour makes with the same split into bytes.
    com::Ptr<ICIMMultiLayerSymbol> polygon = makeCim<ICIMMultiLayerSymbol>("cimPolygonSymbol");
    (void)polygon->AddLayer(fill);
    return com::Ptr<IUnknown>(polygon);
}

com::Ptr<IUnknown> cimColour(IColor* colour)
{
    // A missing colour comes out as black.
    LONG rgb = 0;
    if (colour)
        (void)colour->get_RGB(&rgb);  // the engine's colours answer
    com::Ptr<IDoubleArray> values(static_cast<IDoubleArray*>(com::make<DoubleArray>()));
    for (double value : {double(rgb & 0xFF), double((rgb >> 8) & 0xFF), double((rgb >> 16) & 0xFF), 255.0})
        (void)values->Add(value);  // adding never fails
    com::Ptr<ICIMRGBColor> made = makeCim<ICIMRGBColor>("cimRGBColor");
    (void)made->put_Values(values);
    return com::Ptr<IUnknown>(made);
}

// A classic line symbol as a CIM line symbol of one solid stroke.
com::Ptr<IUnknown> cimLine(ILineSymbol* classic)
{
    if (!classic)
        return nullptr;
    double width = 1.0;
    com::Ptr<IColor> colour;
    (void)classic->get_Width(&width);
    (void)classic->get_Color(&colour);
    // Width is set through the general stroke interface and colour through the solid one; both
    // address this one object.
    com::Ptr<ICIMSolidStroke> stroke = makeCim<ICIMSolidStroke>("cimSolidStroke");
    (void)com::Ptr<ICIMStroke>(stroke)->put_Width(width);
    (void)stroke->put_Color(cimColour(colour));
    com::Ptr<ICIMMultiLayerSymbol> line = makeCim<ICIMMultiLayerSymbol>("cimLineSymbol");
    (void)line->AddLayer(stroke);
    return com::Ptr<IUnknown>(line);
}

// The CIM's line-callout styles have no "custom" (classic 5): it becomes
// the base style; the circular ones move down by one.
LONG cimCalloutStyle(LONG classic)
{
    if (classic == 5)
        return 0;
    // For example 6 becomes 5 and 7 becomes 6, while 0 to 4 stay. Without the test above, classic
    // 5 would stay 5 and collide with the moved 6.
    return classic > 5 ? classic - 1 : classic;
}

// The classic symbol's callout as the CIM draws it: a line callout with its
// gap, style, margins, leader and accent bar, or a simple line callout
// with its leader; the leader tolerance either way.  Null for none.
com::Ptr<IUnknown> cimCallout(ITextSymbol* classic)
{
    // Building a com::Ptr of another type asks the object for that interface and leaves null when
    // it has none. The tests below tell the kinds of callout apart in this way.
    com::Ptr<IFormattedTextSymbol> formatted(classic);
    com::Ptr<ITextBackground> background;
    if (!formatted || FAILED(formatted->get_Background(&background)) || !background)
        return nullptr;
    com::Ptr<IUnknown> made;
    if (com::Ptr<ILineCallout> line(background); line) {
        com::Ptr<ICIMLineCallout> cim = makeCim<ICIMLineCallout>("cimLineCallout");
        double gap = 0.0, left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
        LONG style = 0;
        (void)line->get_Gap(&gap);
        (void)line->get_Style(&style);
        (void)cim->put_Gap(gap);
        (void)cim->put_LineStyle(cimCalloutStyle(style));
        if (com::Ptr<ITextMargins> margins(line); margins) {
            (void)margins->get_LeftMargin(&left);
            (void)margins->get_TopMargin(&top);
            (void)margins->get_RightMargin(&right);
            (void)margins->get_BottomMargin(&bottom);
        }
        // The argument order changes here: classic margins of left 1, top 2, right 3, bottom 4 go
        // in as 1, 3, 2, 4.
        com::Ptr<ICIMTextMargin> margin = makeCim<ICIMTextMargin>("cimTextMargin");
        (void)margin->PutMargins(left, right, top, bottom);
        (void)cim->put_TextMargin(margin);
        com::Ptr<ILineSymbol> leader, accent;
        (void)line->get_LeaderLine(&leader);
        (void)line->get_AccentBar(&accent);
        if (leader)
            (void)cim->put_LeaderLineSymbol(cimLine(leader));
        if (accent)
            (void)cim->put_AccentBarSymbol(cimLine(accent));
        made = com::Ptr<IUnknown>(cim);
    } else if (com::Ptr<ISimpleLineCallout> simple(background); simple) {
        com::Ptr<ICIMSimpleLineCallout> cim = makeCim<ICIMSimpleLineCallout>("cimSimpleLineCallout");
        com::Ptr<ILineSymbol> leader;
        (void)simple->get_LineSymbol(&leader);
        if (leader)
            (void)cim->put_LeaderLineSymbol(cimLine(leader));
        made = com::Ptr<IUnknown>(cim);
    } else {
        // A background that answers neither interface gets no CIM callout; if it has an anchor,
        // graphicOfRow still makes a leader of it.
        return nullptr;
    }
    // Read after the branches because both kinds of callout have it, through the common interfaces
    // ICallout and ICIMCallout.
    double tolerance = 0.0;
    if (com::Ptr<ICallout> callout(background); callout)
        (void)callout->get_LeaderTolerance(&tolerance);
    (void)com::Ptr<ICIMCallout>(made)->put_LeaderTolerance(tolerance);
    return made;
}

// A CIM text symbol drawing as the classic one does, callout included.
com::Ptr<ICIMTextSymbol> cimTextSymbol(ITextSymbol* classic)
{
    com::Ptr<ICIMTextSymbol> symbol = makeCim<ICIMTextSymbol>("cimTextSymbol");
    // Without a classic symbol the result is a CIM symbol with its defaults and not null.
    // readClassicExtension relies on this for a label class whose symbol id isn't in the
    // collection.
    if (!classic)
        return symbol;
    double size = 10.0, angle = 0.0;
    LONG horizontal = 0, vertical = 3;
    (void)classic->get_Size(&size);  // the engine's symbols answer every getter
    (void)classic->get_Angle(&angle);
    (void)classic->get_HorizontalAlignment(&horizontal);
    (void)classic->get_VerticalAlignment(&vertical);
    (void)symbol->put_Height(size);
    (void)symbol->put_Angle(angle);
    (void)symbol->put_HorizontalAlignment(cimHorizontalAlignment(horizontal));
    (void)symbol->put_VerticalAlignment(vertical);
    com::Ptr<IColor> colour;
    // The fill is set even when the symbol has no colour, and is then black.
    LONG rgb = 0;
    if (SUCCEEDED(classic->get_Color(&colour)) && colour)
        (void)colour->get_RGB(&rgb);
    (void)symbol->put_Symbol(cimFill(rgb));
    com::Ptr<IFont> font;
    if (SUCCEEDED(classic->get_Font(&font)) && font) {
        com::Bstr name;
        // IFont speaks BOOL, where true is 1, and the CIM symbol VARIANT_BOOL, where true is -1,
        // so the underline and strikethrough flags are translated and not passed on as they are.
        BOOL bold = FALSE, italic = FALSE, underline = FALSE, strikethrough = FALSE;
        (void)font->get_Name(name.out());
        (void)font->get_Bold(&bold);
        (void)font->get_Italic(&italic);
        (void)font->get_Underline(&underline);
        (void)font->get_Strikethrough(&strikethrough);
        (void)symbol->put_FontFamilyName(name.get());
        (void)symbol->put_FontStyleName(com::Bstr(fontStyleName(bold, italic)).get());
        (void)symbol->put_Underline(underline ? VARIANT_TRUE : VARIANT_FALSE);
        (void)symbol->put_Strikethrough(strikethrough ? VARIANT_TRUE : VARIANT_FALSE);
    }
    if (com::Ptr<ISimpleTextSymbol> simple(classic); simple) {
        double x = 0.0, y = 0.0;
        VARIANT_BOOL rightToLeft = VARIANT_FALSE;
        (void)simple->get_XOffset(&x);
        (void)simple->get_YOffset(&y);
        (void)simple->get_RightToLeft(&rightToLeft);
        (void)symbol->put_OffsetX(x);
        (void)symbol->put_OffsetY(y);
        (void)symbol->put_TextDirection(rightToLeft ? 1 : 0);
    }
    if (com::Ptr<IFormattedTextSymbol> formatted(classic); formatted) {
        // The numbers pass over unscaled under the CIM's names: leading becomes the line gap,
        // character spacing the letter spacing, character width the letter width.
        double leading = 0.0, spacing = 0.0, width = 100.0, words = 100.0, flip = 0.0;
        (void)formatted->get_Leading(&leading);
        (void)formatted->get_CharacterSpacing(&spacing);
        (void)formatted->get_CharacterWidth(&width);
        (void)formatted->get_WordSpacing(&words);
        (void)formatted->get_FlipAngle(&flip);
        (void)symbol->put_LineGap(leading);
        (void)symbol->put_LetterSpacing(spacing);
        (void)symbol->put_LetterWidth(width);
        (void)symbol->put_WordSpacing(words);
        (void)symbol->put_FlipAngle(flip);
    }
    if (com::Ptr<IUnknown> callout = cimCallout(classic))
        (void)symbol->put_Callout(callout);
    return symbol;
}

// A reference to the symbol; `symbolId` -1 for a symbol of no collection.
com::Ptr<ICIMSymbolReference> cimReference(ITextSymbol* classic, LONG symbolId)
{
    com::Ptr<ICIMSymbolReference> reference = makeCim<ICIMSymbolReference>("cimSymbolReference");
    (void)reference->put_Symbol(cimTextSymbol(classic));
    // The name is the id in decimal digits, so id 12 gives "12". Id 0 counts as a collection
    // symbol; for -1 the name stays unset and the symbol inside the reference stands alone.
    if (symbolId >= 0)
        (void)reference->put_SymbolName(com::Bstr(utf16(std::to_string(symbolId))).get());
    return reference;
}

com::Ptr<ITextSymbol> collectionSymbol(ISymbolCollection* symbols, LONG id)
{
    com::Ptr<ITextSymbol> symbol;
    if (symbols)
        (void)symbols->get_Symbol(id, &symbol);  // an unknown id gives no symbol
    return symbol;
}

// readClassicExtension fills this and alterToPro writes it out. The lists start as arrays because
// they are dumped to text: a class without symbols then gives [] and not null.
struct ClassicRecords {
    double referenceScale = 0.0;
    json labelClasses = json::array();
    json symbols = json::array();
};

// Reads and converts without changing the class. False means that no extension answering
// IAnnoClass was found, and records is then left untouched.
bool readClassicExtension(IFeatureClass* featureClass, ClassicRecords& records)
{
    com::Ptr<IUnknown> extension;
    if (FAILED(com::Ptr<IClass>(featureClass)->get_Extension(&extension)))
        return false;
    com::Ptr<IAnnoClass> classic(extension);
    if (!classic)
        return false;
    com::Ptr<ISymbolCollection> symbols;
    com::Ptr<IAnnotationClassCollection> classes;
    (void)classic->get_ReferenceScale(&records.referenceScale);
    (void)classic->get_SymbolCollection(&symbols);
    (void)classic->get_AnnoClasses(&classes);
    // recordOf returns a temporary, which the loop keeps alive until it ends. A null record has no
    // entries, so the loop body is skipped.
    for (const json& entry : recordOf(symbols)) {
        const LONG id = recordValue<LONG>(entry.at("id"));
        com::Ptr<ICIMSymbolIdentifier> identifier = makeCim<ICIMSymbolIdentifier>("cimSymbolIdentifier");
        (void)identifier->put_ID(id);
        (void)identifier->put_Symbol(cimTextSymbol(collectionSymbol(symbols, id)));
        records.symbols.push_back(recordOf(identifier));
    }
    for (const json& entry : recordOf(classes)) {
        // A class record without a symbolId refers to symbol 0, and one without a name gets an
        // empty name. The id has no such fallback: at() throws when it is missing.
        const LONG symbolId = entry.value("symbolId", 0);
        com::Ptr<ICIMLabelClass> label = makeCim<ICIMLabelClass>("cimLabelClass");
        (void)label->put_ID(recordValue<LONG>(entry.at("id")));
        (void)label->put_Name(com::Bstr(textOf(entry.value("name", json::array()))).get());
        (void)label->put_TextSymbol(cimReference(collectionSymbol(symbols, symbolId), symbolId));
        records.labelClasses.push_back(recordOf(label));
    }
    return true;
}

// The text graphic of a row's text element; false for any other element.
bool graphicOfRow(IFeature* row, com::Ptr<IUnknown>& graphic)
{
    // There are three outcomes: false when the element can't be read or isn't a text, true with a
    // graphic, and true with null for a row that holds no element.
    com::Ptr<IElement> element;
    if (FAILED(com::Ptr<IAnnotationFeature>(row)->get_Annotation(&element)))
        return false;
    graphic = nullptr;
    // An empty row is no reason to refuse the class; its null graphic is written back later like
    // the others.
    if (!element)
        return true;
    com::Ptr<ITextElement> text(element);
    if (!text)
        return false;
    com::Bstr value;
    com::Ptr<ITextSymbol> symbol;
    com::Ptr<IGeometry> shape;
    LONG symbolId = -1;
    (void)text->get_Text(value.out());
    (void)text->get_Symbol(&symbol);
    (void)element->get_Geometry(&shape);
    if (com::Ptr<ISymbolCollectionElement> shared(element); shared)
        (void)shared->get_SymbolID(&symbolId);
    com::Ptr<ICIMTextGraphic> made = makeCim<ICIMTextGraphic>("cimTextGraphic");
    (void)made->put_Text(value.get());
    (void)made->put_Symbol(cimReference(symbol, symbolId));
    (void)made->put_Shape(shape);
    // The callout's anchor is the graphic's leader.
    com::Ptr<IFormattedTextSymbol> formatted(symbol);
    // cimCallout doesn't carry the anchor over, so without this block the callout would lose the
    // point it aims at. A callout without an anchor adds no leader.
    com::Ptr<ITextBackground> background;
    if (formatted && SUCCEEDED(formatted->get_Background(&background)))
        if (com::Ptr<ICallout> callout(background); callout) {
            com::Ptr<IPoint> anchor;
            if (SUCCEEDED(callout->get_AnchorPoint(&anchor)) && anchor) {
                com::Ptr<ICIMLeader> leader = makeCim<ICIMLeader>("cimLeader");
                (void)leader->put_Point(com::Ptr<IGeometry>(anchor));
                (void)made->AddLeader(leader);
            }
        }
    graphic = com::Ptr<IUnknown>(made);
    return true;
}

bool alterToPro(IFeatureClass* featureClass, const ClassicRecords& records)
{
    com::Ptr<PropertySet> properties = com::make<PropertySet>();
    properties->set(kAnnoReferenceScaleProperty, com::Variant(records.referenceScale));
    properties->set(kProLabelClassesProperty,
                    com::Variant(std::u16string_view(utf16(records.labelClasses.dump()))));
    properties->set(kProSymbolsProperty, com::Variant(std::u16string_view(utf16(records.symbols.dump()))));
    // If this is null, the short circuit below ends the function before the class is touched.
    com::Ptr<IUID> extension = makeUid(utf16(kProAnnotationExtensionClsid));
    return extension &&
           SUCCEEDED(com::Ptr<IClassSchemaEdit>(featureClass)
                         ->AlterClassExtensionCLSID(
                             extension, static_cast<IPropertySet*>(properties.GetInterfacePtr())));
}

// The classic extension and every row's stored element as they were
// before the upgrade began.
void putBack(IFeatureClass* featureClass, IUID* extension, IPropertySet* properties, LONG elementField,
             const std::vector<std::pair<LONG, com::Variant>>& elements)
{
    (void)com::Ptr<IClassSchemaEdit>(featureClass)->AlterClassExtensionCLSID(extension, properties);
    // Without an element field no stored values were kept, so the extension is all there is to
    // restore.
    if (elementField < 0)
        return;
    // The list holds the rows already rewritten and those not yet reached; for the latter the old
    // value is simply stored again, so the caller needn't track how far it got. A row that can't
    // be fetched is passed over and the rest still get their turn.
    for (const auto& [oid, stored] : elements) {
        com::Ptr<IFeature> row;
        if (SUCCEEDED(featureClass->GetFeature(oid, &row)) && row &&
            SUCCEEDED(row->put_Value(elementField, stored)))
            (void)row->Store();  // each row is put back as far as it can be
    }
}

}  // namespace

// A false return comes after one message added to result. Until alterToPro succeeds no row has
// been written, so the earlier returns undo nothing; a failure after it has to go through putBack.
bool upgradeAnnotationClass(IFeatureWorkspace* workspace, const std::u16string& name,
                            GeoProcessorResult& result)
{
    com::Ptr<IFeatureClass> featureClass;
    if (!workspace || FAILED(workspace->OpenFeatureClass(com::Bstr(name).get(), &featureClass)) ||
        !featureClass) {
        result.addMessage(u"ERROR 000732: Input Dataset: " + name + u" does not exist.");
        return false;
    }
    ClassicRecords records;
    if (!readClassicExtension(featureClass, records)) {
        result.addMessage(u"ERROR 000229: " + name + u" is not a classic annotation feature class.");
        return false;
    }
    // Every row is read before anything changes, so a refusal leaves the
    // class as it was.
    std::vector<std::pair<LONG, com::Ptr<IUnknown>>> graphics;
    com::Ptr<IFeatureCursor> cursor;
    if (FAILED(featureClass->Search(nullptr, VARIANT_FALSE, &cursor)) || !cursor) {
        result.addMessage(u"ERROR 999999: The rows of " + name + u" cannot be read.");
        return false;
    }
    // What the class was, to put back when the upgrade fails half-way.
    com::Ptr<IUID> classicExtension;
    // The old id and properties have to be read before alterToPro, which replaces them.
    com::Ptr<IPropertySet> classicProperties;
    (void)com::Ptr<IClass>(featureClass)->get_EXTCLSID(&classicExtension);
    (void)com::Ptr<IClass>(featureClass)->get_ExtensionProperties(&classicProperties);
    std::vector<std::pair<LONG, com::Variant>> elements;
    LONG elementField = -1;
    (void)featureClass->FindField(com::Bstr(kAnnoElementField).get(), &elementField);
    // The step clause lets go of the last row before NextFeature writes a new pointer into the
    // same variable. NextFeature answers S_FALSE at the end, which SUCCEEDED would accept, hence
    // the comparison with S_OK.
    for (com::Ptr<IFeature> row; cursor->NextFeature(&row) == S_OK && row; row = nullptr) {
        LONG oid = 0;
        com::Ptr<IUnknown> graphic;
        (void)row->get_OID(&oid);
        com::Variant stored;
        if (elementField >= 0)
            (void)row->get_Value(elementField, stored.out());
        elements.emplace_back(oid, stored);
        if (!graphicOfRow(row, graphic)) {
            result.addMessage(u"ERROR 000230: Feature " + utf16(std::to_string(oid)) + u" of " + name +
                              u" holds a graphic that is no text; a Pro annotation class holds texts only.");
            return false;
        }
        graphics.emplace_back(oid, graphic);
    }
    // Releasing the cursor ends the read on the class before its extension is changed.
    cursor = nullptr;
    if (!alterToPro(featureClass, records)) {
        result.addMessage(u"ERROR 999999: The class extension of " + name + u" cannot be changed.");
        return false;
    }
    // Rows are fetched anew by id because the row objects from the cursor were obtained while the
    // class still had its classic extension.
    for (const auto& [oid, graphic] : graphics) {
        com::Ptr<IFeature> row;
        // The conditions run from left to right and stop at the first failure: put_Annotation
        // needs a row, and Store must come after it to write the new graphic.
        if (FAILED(featureClass->GetFeature(oid, &row)) || !row ||
            FAILED(com::Ptr<IMEAnnotationFeature>(row)->put_Annotation(graphic)) || FAILED(row->Store())) {
            result.addMessage(u"ERROR 999999: Feature " + utf16(std::to_string(oid)) + u" of " + name +
                              u" could not be upgraded; the class is left as it was.");
            putBack(featureClass, classicExtension, classicProperties, elementField, elements);
            return false;
        }
    }
    return true;
}

}  // namespace aoengine
