// Colour texts of annotation attributes: the three components red, green
// and blue as integers 0 to 255, or as fractions of 255, joined by ",".
#pragma once

#include <cstdint>
#include <string>

// An RGB value with red in the lowest byte.
std::string colorIntegers(int32_t rgb);
std::string colorFractions(int32_t rgb);
// Components on the 0-255 scale (the CIM's), printed as given.
std::string colorIntegers(double red, double green, double blue);
std::string colorFractions(double red, double green, double blue);
