// Raster, unit, mosaic, geometry-type and text-alignment keyword tables: the
// engine's enumeration codes against the keywords and texts the host sees.
#pragma once

#include "core/geodbmessages.h"
#include "orx/orxcellinterpretation.h"

#include "com/ptr.h"

#include <cstdint>
#include <string>
#include <vector>

class IORXLogFile;
class IORXString;

std::string rasterCompressionKeyword(int32_t code);
// "NONE", "LZ77", "JPEG", "JPEG2000" (exactly); -1 for any other text.
int32_t rasterCompressionFromText(const IORXString& text);
// The words rasterCompressionFromText knows, for messages.
inline constexpr const char* kCompressionWords = "NONE, LZ77, JPEG, JPEG2000";
std::string pyramidResampleKeyword(int32_t code);
// "NEAREST", "BILINEAR", "CUBIC" (exactly); 0 (nearest) for any other text.
int32_t pyramidResampleFromText(const IORXString& text);

// 0 and the number for 0 to 10; 1 and 3 otherwise.
[[nodiscard]] uint32_t pixelTypeFromNumber(uint16_t number, int32_t& pixelType);
// 0 and the engine's pixel type; 1 and 3 for interpretations it cannot hold.
[[nodiscard]] uint32_t esriPixelTypeFromInterpretation(ORX_Interpretation interpretation, int32_t& pixelType);
// A raster of exactly 3 bands reads its 8- and 16-bit bands as red, green
// and blue; NONE for an unknown pixel type.
ORX_Interpretation interpretationFromEsriPixelType(int32_t pixelType, int32_t bandCount, int32_t band);

double unitToMetres(int32_t unit);
// 0 and the unit code of a name (lower-cased first); 901906 (logged) otherwise.
[[nodiscard]] uint32_t unitFromName(IORXLogFile* log, std::string name, uint32_t& unit);
// The unit code of an abbreviation ("mi", "ft"), compared exactly; 0 for none.
[[nodiscard]] uint32_t unitFromAbbreviationText(const std::string& abbreviation);
// The unit code of a unit object by its abbreviation; 0 for no object, an
// object that is no unit or tells no abbreviation, or one of no code.
[[nodiscard]] uint32_t unitFromAbbreviation(const com::Ptr<IUnknown>& unit);

bool mosaicMethodFromName(const std::string& name, uint32_t& code);
bool mosaicOperatorFromName(const std::string& name, uint32_t& code);
std::string mosaicMethodName(uint32_t code);
std::string mosaicOperatorName(uint32_t code);
std::vector<std::string> mosaicMethodNames();
std::vector<std::string> mosaicOperatorNames();

// The engine's name of a geometry type code; empty for codes without one.
std::string geometryTypeName(int32_t code);

// Names of text alignments: horizontal left, center, right, full; vertical
// top, center, baseline, bottom.  False for a value outside 0 to 3.
bool horizontalAlignmentName(int32_t alignment, std::string& name);
bool verticalAlignmentName(int32_t alignment, std::string& name);
