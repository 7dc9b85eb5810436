// GeodbTextSymbolBuilder: turns the text attributes of a host feature into
// a classic annotation text symbol (font, colour, alignments, offsets,
// spacing and size), the way both a written text's own symbol and a new
// class's default symbol are made.
#pragma once

#include "com/ptr.h"
#include "win/olefont.h"

#include <cstdint>
#include <functional>
#include <string>

struct IColor;
struct ITextSymbol;
class IORXFeature;
class IORXLogFile;

class GeodbTextSymbolBuilder {
public:
    // Reports a failed property set (property, interface, HRESULT) and
    // answers its status.
    using PropertyReporter = std::function<uint32_t(const char*, const char*, HRESULT)>;

    GeodbTextSymbolBuilder(IORXLogFile* log, std::string tableName, double pointsPerMapUnit,
                           PropertyReporter report);

    // Every property gets the attribute's value or its default.
    [[nodiscard]] uint32_t buildTextSymbol(IORXFeature& feature, const std::u16string& text,
                                           com::Ptr<ITextSymbol>& symbol);
    [[nodiscard]] uint32_t buildFont(IORXFeature& feature, com::Ptr<IFont>& font);
    // A colour text of integers or of fractions; `buildFeatureColor` takes
    // `geodb_color` (integers) before `geodb_text_color` (fractions).
    [[nodiscard]] uint32_t buildColor(const std::string& text, bool integers, com::Ptr<IColor>& color);
    [[nodiscard]] uint32_t buildFeatureColor(IORXFeature& feature, com::Ptr<IColor>& color);
    // The size of one line in points; NaN when nothing gives one.
    double textSymbolSize(IORXFeature& feature, const std::u16string& text) const;
    LONG horizontalAlignment(const std::string& word) const;
    LONG verticalAlignment(const std::string& word) const;
    bool rightToLeft(const std::string& word) const;

    static bool isTrueText(const std::string& text);

private:
    IORXLogFile* log_;
    std::string tableName_;
    double pointsPerMapUnit_;
    PropertyReporter report_;
};

// The text of UTF-16LE bytes (an odd last byte is dropped).
std::u16string textOfUtf16Bytes(const std::string& bytes);

// The text of an attribute, or `fallback` when the feature has none.
std::string textAttributeOr(const IORXFeature& feature, const char* name, const char* fallback = "");
