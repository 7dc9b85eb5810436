#pragma once

// Text in cells: the decimal parsers and formatters of integer cells, the
// colour tuples "r,g,b" and "r,g,b,a", and the fixed-width text cells of
// STRING tiles with their classification and run parsers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "coercion/cellmodel.h"

namespace coercion {

// --- decimal integers ------------------------------------------------------
// true when the text gives a value of the type (stored), false otherwise
// (the out value is left as it was).  The 8-, 16- and 32-bit parsers read
// leading white space, a sign (unsigned: '+' only; a '-' fails at once) and
// decimal digits, ignore whatever follows, and check the range explicitly.
// The 64-bit parsers read a real number and truncate it toward zero; a value
// outside the type, an infinity or NaN fails, and a plain decimal integer
// is read exactly.
// T is one of the 8-, 16- and 32-bit integer types.
template <class T>
bool parseNarrowInteger(std::string_view text, T& value);
bool parseInt64(std::string_view text, int64_t& value);
bool parseUInt64(std::string_view text, uint64_t& value);

// Decimal digits without sign, blanks or leading zeros.
std::string formatUInt8(uint8_t value);
std::string formatUInt16(uint16_t value);

// Replaces pieces with the non-empty pieces of text (read up to its first
// NUL) between separators.
void splitOnChar(std::string_view text, std::vector<std::string>& pieces, char separator);

// Colour tuples: 0 when the whole tuple parses, 1 otherwise (components
// parsed before the failing one stay stored).
[[nodiscard]] uint32_t parseRgb24(std::string_view text, uint8_t& r, uint8_t& g, uint8_t& b);
[[nodiscard]] uint32_t parseRgb48(std::string_view text, uint16_t& r, uint16_t& g, uint16_t& b);
[[nodiscard]] uint32_t parseRgba32(std::string_view text, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a);
[[nodiscard]] uint32_t parseRgba64(std::string_view text, uint16_t& r, uint16_t& g, uint16_t& b, uint16_t& a);

// --- text cells ------------------------------------------------------------

// The text of cell `index` of a run of fixed-width cells: its bytes up to
// the first NUL, or all `width` of them.
std::string_view textCell(const void* cells, uint64_t index, uint64_t width);

// A real number as the plug-in reads one ("C" locale, blanks, decimal comma,
// relaxed exponent, NaN spellings).
bool readRealText(std::string_view text, double& value);

enum class TextCellKind : uint32_t { Integer = 0, Real = 1, ColourTriple = 2, ColourQuadruple = 3, None = 4 };

// The kind of value a text tile holds, from one cell: 0 with the kind set,
// or 1 with the kind None.
[[nodiscard]] uint32_t classifyTextCell(const void* text, uint64_t width, TextCellKind& kind);

// Run parsers: count cells of `width` bytes each into count destination
// cells; a cell that does not parse gets zeros as stated per parser.
template <ORX_Interpretation D>  // UINT8, UINT16
void parseIntegerTextCells(uint64_t count, const void* textCells, uint64_t width, void* destinationCells);
template <ORX_Interpretation D>  // UINT8, UINT16
void parseRealTextCells(uint64_t count, const void* textCells, uint64_t width, void* destinationCells,
                        uint32_t roundingRule);
template <ORX_Interpretation D>  // RGB24, RGBA32, RGB48, RGBA64
void parseRgbTextCells(uint64_t count, const void* textCells, uint64_t width, void* destinationPixels);
template <ORX_Interpretation D>  // RGBA32, RGBA64
void parseRgbaTextCells(uint64_t count, const void* textCells, uint64_t width, void* destinationPixels);
template <ORX_Interpretation D>  // RGB24, RGB48: four components into a pixel without alpha
void parseRgbaTextCells(uint64_t count, const void* textCells, uint64_t width, void* destinationPixels,
                        uint32_t premultiplyAlpha);

// Exactly four comma-separated real numbers: 0, otherwise 1.
[[nodiscard]] uint32_t parseRgbaRealTuple(std::string_view text, double& r, double& g, double& b, double& a);

// Writes text into one fixed-width cell: at most width - 1 characters, zero
// bytes to the end, so the last byte is always 0.  A width of 0 writes nothing.
void writeTextCell(void* cell, uint64_t width, std::string_view text);

}  // namespace coercion
