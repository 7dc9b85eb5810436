// Spatial references: the coordinate system kinds (unknown, projected,
// geographic) with their Esri WKT, XY/Z/M domains, resolution and tolerance.
#pragma once

#include "com/bstr.h"
#include "com/ptr.h"
#include "com/unknown.h"

// What every unit tells of itself: its short name ("m", "ft").
struct IUnit : IUnknown {
    // The iid stands for this exact method order. COM callers reach methods by vtable slot, so
    // adding, removing or reordering one breaks callers built against the old layout unless the
    // interface gets a new iid.
    static constexpr IID iid = com::makeGuid("5C26F2E6-5F3B-4C0F-9E5A-8C8D4F2B6A31");

    virtual HRESULT get_Abbreviation(BSTR* abbreviation) = 0;
};

// Derives from IUnknown and not from IUnit, so code holding an ILinearUnit gets the abbreviation
// by calling QueryInterface for IUnit.
struct ILinearUnit : IUnknown {
    static constexpr IID iid = com::makeGuid("1E47E0CB-788F-4028-BB72-C9D3D6CD19AB");

    virtual HRESULT get_Name(BSTR* name) = 0;
    // Multiply a length in this unit by the factor to get metres: the international foot gives
    // 0.3048, so 100 ft is 30.48 m.
    virtual HRESULT get_MetersPerUnit(double* metresPerUnit) = 0;
};

// A coordinate system with the precision of the coordinates stored in it:
// XY, Z and M false origins and units (units = 1 / resolution), which also
// give the domains.
struct ISpatialReference : IUnknown {
    static constexpr IID iid = com::makeGuid("4434D680-F4DA-11D1-BCA6-0000F875BCCE");

    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_FactoryCode(LONG* code) = 0;

    // A coordinate is held as the integer (x - falseX) * xyUnits. With falseX = -400 and xyUnits =
    // 1000, x = 12.345 becomes 412345. X and Y have separate origins but share one scale, so their
    // resolution is the same.
    virtual HRESULT SetFalseOriginAndUnits(double falseX, double falseY, double xyUnits) = 0;
    virtual HRESULT GetFalseOriginAndUnits(double* falseX, double* falseY, double* xyUnits) = 0;
    virtual HRESULT SetZFalseOriginAndUnits(double falseZ, double zUnits) = 0;
    virtual HRESULT GetZFalseOriginAndUnits(double* falseZ, double* zUnits) = 0;
    virtual HRESULT SetMFalseOriginAndUnits(double falseM, double mUnits) = 0;
    virtual HRESULT GetMFalseOriginAndUnits(double* falseM, double* mUnits) = 0;

    // The order is both X limits, then both Y limits, unlike the usual corner order xMin, yMin,
    // xMax, yMax. All four are doubles, so the compiler accepts a mix-up.
    virtual HRESULT SetDomain(double xMin, double xMax, double yMin, double yMax) = 0;
    virtual HRESULT GetDomain(double* xMin, double* xMax, double* yMin, double* yMax) = 0;
    virtual HRESULT SetZDomain(double zMin, double zMax) = 0;
    virtual HRESULT GetZDomain(double* zMin, double* zMax) = 0;
    virtual HRESULT SetMDomain(double mMin, double mMax) = 0;
    virtual HRESULT GetMDomain(double* mMin, double* mMax) = 0;

    // XY, Z and M are asked separately because each has its own origin and units.
    virtual HRESULT HasXYPrecision(VARIANT_BOOL* has) = 0;
    virtual HRESULT HasZPrecision(VARIANT_BOOL* has) = 0;
    virtual HRESULT HasMPrecision(VARIANT_BOOL* has) = 0;
    // The answer is in equal; the HRESULT only tells whether the comparison ran. VARIANT_TRUE is
    // -1, so test against VARIANT_FALSE and not against 1.
    virtual HRESULT IsPrecisionEqual(ISpatialReference* other, VARIANT_BOOL* equal) = 0;
    virtual HRESULT Changed() = 0;
};

struct IProjectedCoordinateSystem : ISpatialReference {
    static constexpr IID iid = com::makeGuid("F94E4C00-1DD1-11B2-BF4E-08002022F573");
    using bases = com::Bases<ISpatialReference>;

    virtual HRESULT get_CoordinateUnit(ILinearUnit** unit) = 0;
};

// Adds no methods: its own iid is what lets QueryInterface tell this kind from the others.
// Positions here are angles, so there is no linear coordinate unit to ask for.
struct IGeographicCoordinateSystem : ISpatialReference {
    static constexpr IID iid = com::makeGuid("40870D80-1DD2-11B2-BF4C-08002022F573");
    using bases = com::Bases<ISpatialReference>;
};

struct IUnknownCoordinateSystem : ISpatialReference {
    static constexpr IID iid = com::makeGuid("B6EA1E3B-15E5-11D2-AACD-00C04FA33C20");
    using bases = com::Bases<ISpatialReference>;
};

// Import from and export to the Esri well-known text.  The export hands
// out the whole text in a new BSTR (no fixed-size buffer to overflow).
struct IESRISpatialReferenceGEN : IUnknown {
    static constexpr IID iid = com::makeGuid("E78F2CD0-C9B2-11D1-BC93-0000F875BCCE");

    virtual HRESULT ImportFromESRISpatialReference(BSTR text, LONG* charactersRead) = 0;
    virtual HRESULT ExportToESRISpatialReference(BSTR* text, LONG* characters) = 0;
};

// High precision: coordinates held as 53-bit instead of 31-bit integers,
// which widens the domain that the units allow.
struct IControlPrecision2 : IUnknown {
    static constexpr IID iid = com::makeGuid("A1B0D8B3-474C-4FAB-808E-0A3C5C498B1B");

    virtual HRESULT get_IsHighPrecision(VARIANT_BOOL* high) = 0;
    // Settle this before the domain and resolution, since the integer width limits the span. At a
    // resolution of 0.0001, 31 bits cover about 214,748 units and 53 bits about 900 billion.
    virtual HRESULT put_IsHighPrecision(VARIANT_BOOL high) = 0;
};

struct ISpatialReferenceResolution : IUnknown {
    static constexpr IID iid = com::makeGuid("833AC5B9-20E3-4896-8D55-770F4E90A2E4");

    // The XY domain from the coordinate system's horizon, keeping the resolution.
    virtual HRESULT ConstructFromHorizon() = 0;
    // Resolution is the reciprocal of the units set on ISpatialReference, so 0.001 here matches
    // xyUnits = 1000 there. Set it before ConstructFromHorizon, which builds the domain around the
    // resolution it finds.
    virtual HRESULT SetDefaultXYResolution() = 0;
    virtual HRESULT SetDefaultZResolution() = 0;
    virtual HRESULT SetDefaultMResolution() = 0;
    virtual HRESULT get_XYResolution(VARIANT_BOOL standardUnits, double* resolution) = 0;
    // The flag chooses the unit in which the number is counted, so a value read with one setting
    // must be written back with the same one.
    virtual HRESULT put_XYResolution(VARIANT_BOOL standardUnits, double resolution) = 0;
    virtual HRESULT get_ZResolution(VARIANT_BOOL standardUnits, double* resolution) = 0;
    virtual HRESULT put_ZResolution(VARIANT_BOOL standardUnits, double resolution) = 0;
    virtual HRESULT get_MResolution(double* resolution) = 0;
    virtual HRESULT put_MResolution(double resolution) = 0;
};

// Tolerance is the distance within which coordinates count as coincident, whereas resolution is
// the spacing of the storage grid. Keep the tolerance larger than the resolution, and choose the
// resolution first.
struct ISpatialReferenceTolerance : IUnknown {
    static constexpr IID iid = com::makeGuid("587DC301-2766-4597-A3E5-9FA152329EB8");

    virtual HRESULT SetDefaultXYTolerance() = 0;
    virtual HRESULT SetDefaultZTolerance() = 0;
    virtual HRESULT SetDefaultMTolerance() = 0;
    virtual HRESULT get_XYTolerance(double* tolerance) = 0;
    virtual HRESULT put_XYTolerance(double tolerance) = 0;
    virtual HRESULT get_ZTolerance(double* tolerance) = 0;
    virtual HRESULT put_ZTolerance(double tolerance) = 0;
    virtual HRESULT get_MTolerance(double* tolerance) = 0;
    virtual HRESULT put_MTolerance(double tolerance) = 0;
};

// These constants copy the iid members, so each GUID is written once and both spellings stay
// equal.
inline constexpr IID IID_ILinearUnit = ILinearUnit::iid;
inline constexpr IID IID_IUnit = IUnit::iid;
inline constexpr IID IID_ISpatialReference = ISpatialReference::iid;
inline constexpr IID IID_IProjectedCoordinateSystem = IProjectedCoordinateSystem::iid;
inline constexpr IID IID_IGeographicCoordinateSystem = IGeographicCoordinateSystem::iid;
inline constexpr IID IID_IUnknownCoordinateSystem = IUnknownCoordinateSystem::iid;
inline constexpr IID IID_IESRISpatialReferenceGEN = IESRISpatialReferenceGEN::iid;
inline constexpr IID IID_IControlPrecision2 = IControlPrecision2::iid;
inline constexpr IID IID_ISpatialReferenceResolution = ISpatialReferenceResolution::iid;
inline constexpr IID IID_ISpatialReferenceTolerance = ISpatialReferenceTolerance::iid;

// Class identifiers for creating objects. CLSID and IID are both the GUID type, so the compiler
// does not notice one passed in place of the other.
inline constexpr CLSID CLSID_UnknownCoordinateSystem = com::makeGuid("B286C06B-0879-11D2-AACA-00C04FA33C20");
inline constexpr CLSID CLSID_ProjectedCoordinateSystem =
    com::makeGuid("2A626700-1DD2-11B2-BF51-08002022F573");
inline constexpr CLSID CLSID_GeographicCoordinateSystem =
    com::makeGuid("A6A87A80-1DD1-11B2-BF51-08002022F573");
inline constexpr CLSID CLSID_LinearUnit = com::makeGuid("3845351D-3410-4E30-895B-DFD367E1A392");

COM_SMARTPTR_TYPEDEF(ILinearUnit);
COM_SMARTPTR_TYPEDEF(ISpatialReference);
COM_SMARTPTR_TYPEDEF(IProjectedCoordinateSystem);
COM_SMARTPTR_TYPEDEF(IGeographicCoordinateSystem);
COM_SMARTPTR_TYPEDEF(IUnknownCoordinateSystem);
COM_SMARTPTR_TYPEDEF(IESRISpatialReferenceGEN);
COM_SMARTPTR_TYPEDEF(IControlPrecision2);
COM_SMARTPTR_TYPEDEF(ISpatialReferenceResolution);
COM_SMARTPTR_TYPEDEF(ISpatialReferenceTolerance);
