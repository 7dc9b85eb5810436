// The geometry environment and the CLSIDs of the geometry classes.
#pragma once

#include "arcobjects/geometry.h"

// Offers two ways to name a geometry to be made: a factory method that takes an esriGeometryType
// code, and class ids for creation through COM. Only the base interfaces come in with this header,
// so code that goes on to use a polygon, segment or multipatch interface must include the header
// that declares it.
struct IGeometryFactory : IUnknown {
    static constexpr IID iid = com::makeGuid("10D99577-A607-48B9-9B69-EE9B57F77C8E");

    // The result is typed as the base interface, so a caller that asks for esriGeometryPoint must
    // query it for IPoint before setting coordinates. By COM convention the caller owns the
    // returned reference.
    virtual HRESULT CreateEmptyGeometryByType(esriGeometryType type, IGeometry** geometry) = 0;
};

inline constexpr IID IID_IGeometryFactory = IGeometryFactory::iid;
COM_SMARTPTR_TYPEDEF(IGeometryFactory);

// A CLSID names a class to create, an IID an interface to ask it for; the two are not
// interchangeable.
inline constexpr CLSID CLSID_GeometryEnvironment = com::makeGuid("11735DAE-816C-11D0-82F5-0000F8034032");
inline constexpr CLSID CLSID_Point = com::makeGuid("00A5CB41-52DA-11D0-A8F2-00608C85EDE5");
// Differs from CLSID_Point and CLSID_Polygon only in the last digit of the first group: 40, 41 and
// 42.
inline constexpr CLSID CLSID_Multipoint = com::makeGuid("00A5CB40-52DA-11D0-A8F2-00608C85EDE5");
inline constexpr CLSID CLSID_Polyline = com::makeGuid("30707210-52D5-11D0-A8F2-00608C85EDE5");
inline constexpr CLSID CLSID_Polygon = com::makeGuid("00A5CB42-52DA-11D0-A8F2-00608C85EDE5");
inline constexpr CLSID CLSID_MultiPatch = com::makeGuid("F3C041C6-AE4D-11D2-9C93-00C04FB17838");
inline constexpr CLSID CLSID_Line = com::makeGuid("6F4E63E0-5AB4-11D0-A8F6-00608C85EDE5");
inline constexpr CLSID CLSID_CircularArc = com::makeGuid("CD3A614E-BC4B-11D0-8303-0000F8034032");
inline constexpr CLSID CLSID_EllipticArc = com::makeGuid("E54925BB-16D9-11D2-AA7A-00C04FA37BA4");
inline constexpr CLSID CLSID_TriangleFan = com::makeGuid("8B555499-1D26-11D4-9F5C-00C04F6BDF0D");
inline constexpr CLSID CLSID_TriangleStrip = com::makeGuid("8B55549A-1D26-11D4-9F5C-00C04F6BDF0D");
inline constexpr CLSID CLSID_Vector3D = com::makeGuid("B3FA5973-ADA3-11D2-9FAE-00C04F8ECE3D");
inline constexpr CLSID CLSID_GeometryMaterialList = com::makeGuid("0E6F4B2C-2BD0-11D6-A4CC-444553547777");
inline constexpr CLSID CLSID_GeometryMaterial = com::makeGuid("0E6F4B27-2BD0-11D6-A4CC-444553547777");
inline constexpr CLSID CLSID_GeneralMultiPatchCreator = com::makeGuid("776B5584-2C7F-11D6-A4CE-444553547777");
// Classes the plug-in does not create by a given id; fixed ids of our own.
inline constexpr CLSID CLSID_Envelope = com::makeGuid("C23A8996-461A-4165-A10D-F66A5BA52D44");
inline constexpr CLSID CLSID_Path = com::makeGuid("BED6AEF7-82A0-4D3D-A5A6-842A493ABD4B");
inline constexpr CLSID CLSID_Ring = com::makeGuid("896D6C7B-2328-4346-A2EA-6BE9C746D5AB");
inline constexpr CLSID CLSID_BezierCurve = com::makeGuid("477962E0-4B01-46C6-BC1D-AC037D9D6D06");
// Separate triangles share no points, unlike those of a strip or fan.
inline constexpr CLSID CLSID_Triangles = com::makeGuid("8FCBA230-FF22-4DA4-91AE-1CC5A9EA2A4A");
