// Texts of the host's geometry model: a string placed at a location
// geometry (usually a point, but any geometry will do), with a size,
// a rotation and font properties.
#pragma once

#include <cstddef>
#include <string>

#include "orx/iorxgeometry.h"

class IORXText : public IORXGeometry {
public:
    // The string in UTF-8.
    virtual std::string getText() const = 0;
    // The string as bytes in the named encoding ("utf-8", "utf-16le",
    // "utf-16"); 1 when converted, 0 for an unknown encoding.
    virtual int getTextEncoded(const char* encoding, std::string& bytes) const = 0;
    // Sets the string from bytes in the named encoding; 0 on success,
    // non-zero (text unchanged) for an unknown encoding or malformed bytes.
    virtual int setTextString(const char* bytes, std::size_t length, const char* encoding) = 0;
    // Size: the height of the characters in map units.
    virtual double getSize() const = 0;
    double getHeight() const { return getSize(); }
    // Non-zero (unchanged) unless the size is finite and not negative.
    virtual int setSize(double size) = 0;
    int setTextSize(double size) { return setSize(size); }
    // Degrees counter-clockwise.
    virtual double getRotation() const = 0;
    virtual int setRotation(double degrees) = 0;
    // The location, lent (the text owns it).
    virtual IORXGeometry* getLocation() = 0;
    virtual const IORXGeometry* getLocation() const = 0;
    // Replaces the location, which the text takes; non-zero for a null one.
    virtual int setLocation(IORXGeometry* location) = 0;

    virtual std::string getFontName() const = 0;
    virtual void setFontName(const std::string& name) = 0;
    virtual bool isBold() const = 0;
    virtual void setBold(bool bold) = 0;
    virtual bool isItalic() const = 0;
    virtual void setItalic(bool italic) = 0;
    virtual bool isUnderlined() const = 0;
    virtual void setUnderlined(bool underlined) = 0;
};
