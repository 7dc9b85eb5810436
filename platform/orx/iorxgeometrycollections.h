// Aggregates of the host's geometry model: the general aggregate (members
// of any kind), multipoints, multi-curves and multi-areas.
#pragma once

#include "orx/iorxgeometry.h"
#include "orx/iorxgeometryareas.h"
#include "orx/iorxgeometrycurves.h"
#include "orx/iorxvisitor.h"

class IORXPartIterator {
public:
    // The next member, lent; null at the end.
    virtual IORXGeometry* next() = 0;
    virtual void reset() = 0;

protected:
    virtual ~IORXPartIterator() = default;
};

class IORXAggregate : public IORXGeometry {
public:
    virtual unsigned partCount() const = 0;
    unsigned getPartCount() const { return partCount(); }
    // Lent; null past the end.
    virtual IORXGeometry* getPart(unsigned index) = 0;
    virtual const IORXGeometry* getPart(unsigned index) const = 0;
    // The aggregate takes the member when it accepts it (0).  A multipoint
    // accepts points, a multi-curve curves, a multi-area areas; the general
    // aggregate accepts any geometry but the null geometry.
    virtual int appendPart(IORXGeometry* part) = 0;
    // Takes the last member out and gives it to the caller; null when empty.
    virtual IORXGeometry* removeLastPart() = 0;
    // Iterators belong to the aggregate: they end with destroyPartIterator
    // or with the aggregate.
    virtual IORXPartIterator* createPartIterator() = 0;
    virtual void destroyPartIterator(IORXPartIterator* iterator) = 0;
    // Applies the action to each member in order until it answers true.
    virtual bool forEachPart(IORXAction<IORXGeometry>& action) = 0;
};

// The name some callers give the aggregate.
using IORXCollection = IORXAggregate;

class IORXMultiPoint : public IORXAggregate {};

class IORXMultiCurve : public IORXAggregate {
public:
    virtual bool forEachCurve(IORXAction<IORXCurve>& action) = 0;
};

class IORXMultiArea : public IORXAggregate {
public:
    virtual bool forEachArea(IORXAction<IORXArea>& action) = 0;
};

// A further collection kind of the geometry visitors; the host makes none.
class IORXGeometryKindC : public IORXAggregate {};
