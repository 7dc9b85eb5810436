// The spatial reference classes: unknown, projected and geographic
// coordinate systems with Esri WKT, precision (false origins and units),
// resolution and tolerance, and the linear unit of a projected system.
// Failing calls leave an error text that callers may read through
// ISupportErrorInfo.
#pragma once

#include "arcobjects/engine/geometry/esriwkt.h"
#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/spatialreference.h"
#include "com/errorinfo.h"

namespace aoengine {

// A linear unit named as Esri well-known text names it; its abbreviation
// is the usual one of that name, empty for a name without one.
class LinearUnitObject : public com::Object<LinearUnitObject, ILinearUnit, IUnit> {
public:
    LinearUnitObject() = default;
    LinearUnitObject(std::u16string name, double metresPerUnit)
        : name_(std::move(name)), metres_(metresPerUnit)
    {
    }

    HRESULT get_Name(BSTR* name) override;
    HRESULT get_MetersPerUnit(double* metresPerUnit) override;
    HRESULT get_Abbreviation(BSTR* abbreviation) override;

private:
    std::u16string name_ = u"Meter";
    double metres_ = 1.0;
};

enum class CoordinateSystemKind { Unknown, Projected, Geographic };

// The precision and text of a spatial reference, whatever its kind.
struct SpatialReferenceState {
    CoordinateSystemKind kind = CoordinateSystemKind::Unknown;
    wkt::Text text;
    bool highPrecision = true;
    SnapGrid grid;  // hasXY/hasZ/hasM say whether the domains are set
    double xyTolerance = geom::kNaN, zTolerance = geom::kNaN, mTolerance = geom::kNaN;

    double metresPerUnit() const;
    double domainSpan() const { return highPrecision ? 9007199254740990.0 : 2147483645.0; }
};

// Private: the whole state of an engine spatial reference.
struct IEngineSpatialReference : IUnknown {
    static constexpr IID iid = com::makeGuid("EF210EA7-CD29-4B4D-A9DF-DA957E033B7B");

    virtual SpatialReferenceState& referenceState() = 0;
};

template <class KindInterface>
class SpatialReferenceObject
    : public com::Object<SpatialReferenceObject<KindInterface>, KindInterface, IESRISpatialReferenceGEN,
                         IControlPrecision2, ISpatialReferenceResolution, ISpatialReferenceTolerance, IClone,
                         IEngineSpatialGrid, IEngineSpatialReference, ISupportErrorInfo> {
public:
    SpatialReferenceObject();

    // ISpatialReference
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_FactoryCode(LONG* code) override;
    HRESULT SetFalseOriginAndUnits(double falseX, double falseY, double xyUnits) override;
    HRESULT GetFalseOriginAndUnits(double* falseX, double* falseY, double* xyUnits) override;
    HRESULT SetZFalseOriginAndUnits(double falseZ, double zUnits) override;
    HRESULT GetZFalseOriginAndUnits(double* falseZ, double* zUnits) override;
    HRESULT SetMFalseOriginAndUnits(double falseM, double mUnits) override;
    HRESULT GetMFalseOriginAndUnits(double* falseM, double* mUnits) override;
    HRESULT SetDomain(double xMin, double xMax, double yMin, double yMax) override;
    HRESULT GetDomain(double* xMin, double* xMax, double* yMin, double* yMax) override;
    HRESULT SetZDomain(double zMin, double zMax) override;
    HRESULT GetZDomain(double* zMin, double* zMax) override;
    HRESULT SetMDomain(double mMin, double mMax) override;
    HRESULT GetMDomain(double* mMin, double* mMax) override;
    HRESULT HasXYPrecision(VARIANT_BOOL* has) override;
    HRESULT HasZPrecision(VARIANT_BOOL* has) override;
    HRESULT HasMPrecision(VARIANT_BOOL* has) override;
    HRESULT IsPrecisionEqual(ISpatialReference* other, VARIANT_BOOL* equal) override;
    HRESULT Changed() override;
    // IProjectedCoordinateSystem (answered by projected systems only)
    HRESULT get_CoordinateUnit(ILinearUnit** unit);

    // IESRISpatialReferenceGEN
    HRESULT ImportFromESRISpatialReference(BSTR text, LONG* charactersRead) override;
    HRESULT ExportToESRISpatialReference(BSTR* text, LONG* characters) override;

    // IControlPrecision2
    HRESULT get_IsHighPrecision(VARIANT_BOOL* high) override;
    HRESULT put_IsHighPrecision(VARIANT_BOOL high) override;

    // ISpatialReferenceResolution
    HRESULT ConstructFromHorizon() override;
    HRESULT SetDefaultXYResolution() override;
    HRESULT SetDefaultZResolution() override;
    HRESULT SetDefaultMResolution() override;
    HRESULT get_XYResolution(VARIANT_BOOL standardUnits, double* resolution) override;
    HRESULT put_XYResolution(VARIANT_BOOL standardUnits, double resolution) override;
    HRESULT get_ZResolution(VARIANT_BOOL standardUnits, double* resolution) override;
    HRESULT put_ZResolution(VARIANT_BOOL standardUnits, double resolution) override;
    HRESULT get_MResolution(double* resolution) override;
    HRESULT put_MResolution(double resolution) override;

    // ISpatialReferenceTolerance
    HRESULT SetDefaultXYTolerance() override;
    HRESULT SetDefaultZTolerance() override;
    HRESULT SetDefaultMTolerance() override;
    HRESULT get_XYTolerance(double* tolerance) override;
    HRESULT put_XYTolerance(double tolerance) override;
    HRESULT get_ZTolerance(double* tolerance) override;
    HRESULT put_ZTolerance(double tolerance) override;
    HRESULT get_MTolerance(double* tolerance) override;
    HRESULT put_MTolerance(double tolerance) override;

    // IClone
    HRESULT Clone(IClone** copy) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

    // IEngineSpatialGrid
    SnapGrid snapGrid() override;
    // IEngineSpatialReference
    SpatialReferenceState& referenceState() override { return state_; }

private:
    SpatialReferenceState state_;
};

using UnknownCoordinateSystemObject = SpatialReferenceObject<IUnknownCoordinateSystem>;
using ProjectedCoordinateSystemObject = SpatialReferenceObject<IProjectedCoordinateSystem>;
using GeographicCoordinateSystemObject = SpatialReferenceObject<IGeographicCoordinateSystem>;

}  // namespace aoengine
