// GeodbAnnotationFeature: the feature object of a classic annotation row.
// The row's text element becomes a host text geometry at the element's
// geometry, and its text, symbol, font, colour and callout become the
// annotation attributes.
#pragma once

#include "annotation/geodbannodisplayhelper.h"
#include "annotation/geodbdimensionfeature.h"
#include "annotation/geodbtextsymbolbuilder.h"

#include "dataset/geodbspatialfeature.h"

#include "arcobjects/geometryenums.h"

#include <memory>

struct IAnnoClass;
struct IAnnotationClassProperties;
struct IAnnotationFeature;
struct ISymbolCollectionElement;
struct IPoint;
struct IPolyline;
struct IColor;
struct IFont;
struct ICallout;
struct IElement;
struct IElementCollection;
struct IMultiPartTextElement;
class GeodbTextPlacer;
class IGeodbGeometry;
struct ILineCallout;
struct ILineSymbol;
struct ISimpleLineCallout;
struct ITextBackground;
struct ITextElement;
struct ITextSymbol;

class GeodbAnnotationFeature : public GeodbSpatialFeature {
public:
    explicit GeodbAnnotationFeature(GeodbReaderSettings* settings);
    GeodbAnnotationFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    // For writing one host feature into a classic annotation class.
    GeodbAnnotationFeature(IORXLogFile* log, const TableDescription& description,
                           GeodbWriterSettings* settings);
    ~GeodbAnnotationFeature() override;

    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t readFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t finishRead() override;
    [[nodiscard]] uint32_t determineGeometryType() override;
    [[nodiscard]] uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;
    [[nodiscard]] uint32_t readGeometryIntoFeature(IORXFeature&) override { return 1; }
    [[nodiscard]] uint32_t readAttributes(IORXFeature& feature) override;

    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t writeGeometry(IORXGeometry& geometry, const std::string& name) override;
    [[nodiscard]] uint32_t writeCurveGeometry(IORXFeature& feature) override;
    [[nodiscard]] uint32_t storeRow() override;
    // The insert cursor's element batch and table: the element, with its
    // ids and status, goes to the batch instead of into a row.
    [[nodiscard]] uint32_t setInsertTargets(com::Ptr<IElementCollection> batch,
                                            com::Ptr<ITable> table) override;

protected:
    bool isAnnotationFeature() const override { return true; }

private:
    com::Ptr<IGeometry> textGeometry();
    bool splitsParts() const;
    bool splitsComplex() const;
    // The text element and symbol of the element being read.
    void takeTextElement();
    // Makes the part at `index` the element being read.
    void takePart(LONG index);
    // Lays the current part out and takes its first piece.
    void placeCurrentPart();
    [[nodiscard]] uint32_t nextPartOfRow();
    [[nodiscard]] uint32_t straightenCurvedBaseline(com::Ptr<IGeometry>& geometry);
    [[nodiscard]] uint32_t readAnnotationAttributes(IORXFeature& feature);
    void readSimpleTextSymbol(IORXFeature& feature);
    void readFormattedTextSymbol(IORXFeature& feature);
    [[nodiscard]] uint32_t readText(IORXFeature& feature);
    void readTextColor(IORXFeature& feature);
    [[nodiscard]] uint32_t readFont(IORXFeature& feature);
    [[nodiscard]] uint32_t readCallout(IORXFeature& feature);
    [[nodiscard]] uint32_t readCalloutAnchorAndTolerance(IORXFeature& feature, ICallout* callout);
    [[nodiscard]] uint32_t readSimpleLineCallout(IORXFeature& feature, ISimpleLineCallout* callout);
    void readLineCallout(IORXFeature& feature, ILineCallout* callout);
    void readLineSymbol(IORXFeature& feature, ILineSymbol* symbol, const char* widthName,
                        const char* colorName);
    void readTextBox(IORXFeature& feature, ITextBackground* background);
    // Reads a geometry into a scratch feature and sets its text form as a
    // geometry text attribute; 1 when it cannot be read.
    [[nodiscard]] uint32_t setGeometryText(IORXFeature& feature, const char* name,
                                           com::Ptr<IGeometry> geometry, int32_t geometryType);

    // Writing: the text element with its own text symbol, then its anchor
    // point, handed to the row's annotation interfaces.
    [[nodiscard]] uint32_t writeAnnotationElement(IORXFeature& feature);
    [[nodiscard]] uint32_t getTextString(IORXFeature& feature, std::u16string& text);
    [[nodiscard]] uint32_t writeRowFields(IORXFeature& feature);
    GeodbTextSymbolBuilder symbolBuilder();
    [[nodiscard]] uint32_t writeOwnSymbol(IORXFeature& feature, const std::u16string& text);
    com::Ptr<IAnnoClass> annotationExtension();
    bool findAnnotationClass(int32_t& classId, com::Ptr<IAnnoClass>& extension,
                             com::Ptr<IAnnotationClassProperties>& properties);
    [[nodiscard]] uint32_t applyClassSymbol(IAnnoClass* extension, IAnnotationClassProperties* properties);
    [[nodiscard]] uint32_t applySymbolId(int32_t& symbolId);
    [[nodiscard]] uint32_t shareSymbol(IAnnoClass* extension, LONG symbolId, bool byId);
    bool symbolOverridesAllowed(IORXFeature& feature);
    void warnIgnoredOverrides(IORXFeature& feature);
    [[nodiscard]] uint32_t applySymbolOverrides(IORXFeature& feature, const std::u16string& text);
    // Callouts and leader lines: the own symbol takes the background, a
    // symbol-collection element the background and the anchor point.
    [[nodiscard]] uint32_t writeCallout(IORXFeature& feature, ITextSymbol* symbol);
    [[nodiscard]] uint32_t writeElementCallout(IORXFeature& feature, ISymbolCollectionElement* element);
    enum class CalloutTarget { OwnSymbol, SharedSymbol };
    [[nodiscard]] uint32_t buildCallout(IORXFeature& feature, CalloutTarget target,
                                        com::Ptr<ITextBackground>& background);
    [[nodiscard]] uint32_t applyCalloutSettings(IORXFeature& feature, CalloutTarget target,
                                                ICallout* callout);
    [[nodiscard]] uint32_t buildLineCallout(IORXFeature& feature, CalloutTarget target,
                                            com::Ptr<ITextBackground>& background);
    [[nodiscard]] uint32_t buildSimpleLineCallout(IORXFeature& feature, CalloutTarget target,
                                                  com::Ptr<ITextBackground>& background);
    [[nodiscard]] uint32_t buildLeaderLine(const std::string& text, com::Ptr<IPolyline>& line);
    [[nodiscard]] uint32_t buildLineSymbol(IORXFeature& feature, const char* colorName, const char* widthName,
                                           com::Ptr<ILineSymbol>& symbol);
    // The leader line's symbol, when the feature gives its colour or width.
    [[nodiscard]] uint32_t buildLeaderSymbol(IORXFeature& feature, com::Ptr<ILineSymbol>& symbol);
    [[nodiscard]] uint32_t buildAnchorPoint(IORXFeature& feature, com::Ptr<IPoint>& point);
    std::string formatWord() const;
    [[nodiscard]] uint32_t placeTextElement(double x, double y);
    [[nodiscard]] uint32_t placeHostText(IORXGeometry& geometry);
    [[nodiscard]] uint32_t rotateElement(double angle);
    // Graphics: lines, areas and groups of them, in "orx_color" and
    // "orx_fill_color".
    [[nodiscard]] uint32_t readGraphicColors(IORXFeature& feature);
    [[nodiscard]] uint32_t createElementGeometryWriter(esriGeometryType type, IElement* element,
                                                       std::unique_ptr<IGeodbGeometry>& writer);
    [[nodiscard]] uint32_t writeIntoElement(IORXGeometry& geometry, esriGeometryType type, IElement* element);
    [[nodiscard]] uint32_t writeGraphicElement(IORXGeometry& geometry, com::Ptr<IElement>& element);
    [[nodiscard]] uint32_t writeGroupElement(IORXGeometry& geometry, com::Ptr<IElement>& element);
    [[nodiscard]] uint32_t handOverElement();
    [[nodiscard]] uint32_t reportPropertyError(const char* property, const char* interfaceName, HRESULT hr);
    double pointsPerMapUnit() const;

    LONG linkedFeatureId_ = -1;
    LONG annotationClassId_ = -1;
    com::Ptr<IElementCollection> insertTarget_;
    LONG annotationStatus_ = 0;
    com::Ptr<IColor> graphicColor_, graphicFillColor_;
    com::Ptr<IElement> storedElement_;
    com::Ptr<IElement> element_;
    com::Ptr<ITextElement> textElement_;
    com::Ptr<ITextSymbol> textSymbol_;
    com::Ptr<IAnnotationFeature> annotationFeature_;
    com::Ptr<IGeometry> shape_;
    int32_t partIndex_ = 0;
    LONG partCount_ = 0;
    com::Ptr<IMultiPartTextElement> multiPart_;
    int32_t piecesOfEarlierParts_ = 0;
    std::unique_ptr<GeodbTextPlacer> placer_;
    GeodbAnnoDisplayHelper display_;
};
