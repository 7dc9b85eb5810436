// The remaining kinds of the geometry visitors: the null geometry (a
// geometry with no content, visited as kind D) and the further kinds that
// the plug-in knows only through their start and end coordinates or an
// equivalent geometry.  The host makes only the null geometry.
#pragma once

#include "orx/iorxgeometry.h"

// The null geometry (castTo kind 0).
class IORXGeometryKindD : public IORXGeometry {};
using IORXNullGeometry = IORXGeometryKindD;

// A kind that may know its start and end coordinates.
class IORXGeometryKindE : public IORXGeometry {
public:
    virtual bool hasStartEndCoordinates() const = 0;
    virtual int getStartCoordinates(double& x, double& y, double& z) const = 0;
    virtual int getEndCoordinates(double& x, double& y, double& z) const = 0;
};

class IORXGeometryKindF : public IORXGeometry {};

// As kind E, with an equivalent geometry (the caller's; null for none).
class IORXGeometryKindA : public IORXGeometryKindE {
public:
    virtual IORXGeometry* asGeometry() const = 0;
};
