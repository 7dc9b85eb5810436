// The text path, which lays a symbol's characters one after the other
// along a baseline by their measured advances, and the text parser, which
// cuts a formatted text into runs at its tags.
#pragma once

#include "arcobjects/annotation.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <vector>

namespace aoengine {

class TextPath : public com::Object<TextPath, ITextPath, ISupportErrorInfo> {
public:
    HRESULT get_Geometry(IGeometry** geometry) override;
    HRESULT putref_Geometry(IGeometry* geometry) override;
    HRESULT Setup(HDC context, IDisplayTransformation* transformation, ITextSymbol* symbol) override;
    HRESULT Next(double* x, double* y, double* degrees) override;

private:
    com::Ptr<IGeometry> geometry_;
    std::vector<double> advances_;  // map units, one per character
    size_t next_ = 0;
    double distance_ = 0.0;
};

class TextParser : public com::Object<TextParser, ITextParser, ISupportErrorInfo> {
public:
    HRESULT put_Text(BSTR text) override;
    HRESULT putref_TextSymbol(ITextSymbol* symbol) override;
    HRESULT Reset() override;
    HRESULT Next(ITextSymbol** run) override;

private:
    std::vector<std::u16string> runs_;
    com::Ptr<ITextSymbol> symbol_;
    size_t next_ = 0;
};

}  // namespace aoengine
