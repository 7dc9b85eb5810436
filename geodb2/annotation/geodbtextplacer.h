// GeodbTextPlacer: cuts one annotation text element into the pieces it is
// drawn as, each with its text, its position in map units and its angle:
// one piece per character along a bent baseline, the rest of a line where
// a straight line with natural spacing allows it.  Measures with the
// engine's text path and parser on the utility centre's measuring context.
#pragma once

#include "core/geodbmessages.h"

#include "com/ptr.h"
#include "win/gdi.h"

#include <cstdint>
#include <string>
#include <vector>

struct IDisplayTransformation;
struct ICurve;
struct SAFEARRAY;
struct IGeometry;
struct ITextElement;
struct ITextParser;
struct ITextPath;
struct ITextSymbol;
class IORXGeometry;
class IORXLogFile;

class GeodbTextPlacer {
public:
    explicit GeodbTextPlacer(IORXLogFile* log);
    ~GeodbTextPlacer();
    GeodbTextPlacer(const GeodbTextPlacer&) = delete;
    GeodbTextPlacer& operator=(const GeodbTextPlacer&) = delete;

    [[nodiscard]] uint32_t setDisplayTransformation(com::Ptr<IDisplayTransformation> transformation);
    [[nodiscard]] uint32_t placeText(com::Ptr<ITextElement> element, com::Ptr<ITextSymbol> symbol,
                                     com::Ptr<IGeometry> geometry, int32_t geometryType);
    // 0 with the piece's element and symbol clones; 1 when nothing came.
    [[nodiscard]] uint32_t nextPart(com::Ptr<ITextElement>& element, com::Ptr<ITextSymbol>& symbol);
    // A host text at the piece (the null geometry when none was made).
    void partGeometry(IORXGeometry*& geometry) const;
    int32_t partCount() const { return piecesProduced_; }
    bool isDone() const { return done_; }

    double pieceX() const { return pieceX_; }
    double pieceY() const { return pieceY_; }
    double pieceAngle() const { return pieceAngle_; }

private:
    uint32_t message(int32_t severity, const char* text);
    bool isBentBaseline(IGeometry* geometry) const;
    void buildLineGeometries(IGeometry* geometry, const std::u16string& text);
    void addLineGeometries(SAFEARRAY* values);
    bool hasSeveralLines() const { return lineGeometries_.size() > 1; }
    bool initTextPath(com::Ptr<IGeometry> geometry);
    [[nodiscard]] uint32_t skipLineBreaks(std::u16string_view run, bool& startOfLine);
    [[nodiscard]] uint32_t startLine();
    bool initTextParser(const std::u16string& text);
    bool nextRunSymbol();
    double computeVerticalShift(ITextSymbol* symbol) const;
    bool allowsWholeLines(ITextSymbol* symbol) const;
    bool advance(double& x, double& y, double& angle);

    IORXLogFile* log_;
    com::Ptr<ITextElement> textElement_;
    com::Ptr<ITextSymbol> textSymbol_;
    com::Ptr<ITextSymbol> runSymbol_;
    // The element and the run symbol without their text, made once and
    // cloned for each piece: a clone of the whole text for every piece
    // would make splitting quadratic in the text.
    com::Ptr<ITextElement> pieceElementTemplate_;
    com::Ptr<ITextSymbol> pieceSymbolTemplate_;
    // One baseline per text line from the symbol's line layout; empty until built.
    std::vector<com::Ptr<ICurve>> lineGeometries_;
    com::Ptr<ITextPath> textPath_;
    com::Ptr<ITextParser> textParser_;
    com::Ptr<IGeometry> pointPathGeometry_;
    int32_t geometryType_ = 0;
    int32_t lineIndex_ = 0;
    int32_t charIndex_ = 0;
    double lineStartX_ = 0.0, lineStartY_ = 0.0;
    double lineFirstCharX_ = 0.0, lineFirstCharY_ = 0.0;
    double pieceX_ = 0.0, pieceY_ = 0.0, pieceAngle_ = 0.0;
    double verticalShift_ = 0.0;
    double xOffset_ = 0.0, yOffset_ = 0.0;
    bool bentBaseline_ = false;
    bool done_ = true;
    bool ready_ = false;
    bool pieceProduced_ = false;
    int32_t piecesProduced_ = 0;
    bool emptyText_ = false;
    HDC measureDC_ = nullptr;
    com::Ptr<IDisplayTransformation> displayTransformation_;
};
