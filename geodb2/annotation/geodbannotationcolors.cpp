#include "annotation/geodbannotationcolors.h"

#include "core/numberconversion.h"

namespace {

double component(int32_t rgb, int shift)
{
    return static_cast<double>((rgb >> shift) & 0xFF);
}

}  // namespace

std::string colorIntegers(double red, double green, double blue)
{
    return doubleToString(red) + "," + doubleToString(green) + "," + doubleToString(blue);
}

std::string colorFractions(double red, double green, double blue)
{
    return doubleToString(red / 255.0) + "," + doubleToString(green / 255.0) + "," +
           doubleToString(blue / 255.0);
}

std::string colorIntegers(int32_t rgb)
{
    return colorIntegers(component(rgb, 0), component(rgb, 8), component(rgb, 16));
}

std::string colorFractions(int32_t rgb)
{
    return colorFractions(component(rgb, 0), component(rgb, 8), component(rgb, 16));
}
