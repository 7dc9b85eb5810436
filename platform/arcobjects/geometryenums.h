// Enumerations and plain coordinate records of the geometry object model,
// with the platform's values.  The enumerations are 32-bit, so that any code
// a caller passes is a value of its type and can be checked.
#pragma once

#include "com/types.h"

enum esriGeometryType : int32_t {
    esriGeometryNull = 0,
    esriGeometryPoint = 1,
    esriGeometryMultipoint = 2,
    esriGeometryPolyline = 3,
    esriGeometryPolygon = 4,
    esriGeometryEnvelope = 5,
    esriGeometryPath = 6,
    esriGeometryAny = 7,
    esriGeometryMultiPatch = 9,
    esriGeometryRing = 11,
    esriGeometryLine = 13,
    esriGeometryCircularArc = 14,
    esriGeometryBezier3Curve = 15,
    esriGeometryEllipticArc = 16,
    esriGeometryBag = 17,
    esriGeometryTriangleStrip = 18,
    esriGeometryTriangleFan = 19,
    esriGeometryRay = 20,
    esriGeometrySphere = 21,
    esriGeometryTriangles = 22
};

enum esriGeometryDimension : int32_t {
    esriGeometryNoDimension = -1,
    esriGeometry0Dimension = 1,
    esriGeometry1Dimension = 2,
    esriGeometry2Dimension = 4,
    esriGeometry25Dimension = 5,
    esriGeometry3Dimension = 6
};

// How QueryPoint treats distances outside the curve.
enum esriSegmentExtension : int32_t {
    esriNoExtension = 0,
    esriExtendTangentAtFrom = 1,
    esriExtendTangentAtTo = 2,
    esriExtendTangents = 3,
    esriExtendEmbeddedAtFrom = 4,
    esriExtendEmbeddedAtTo = 8,
    esriExtendEmbedded = 12
};

// Which way an arc built from a centre and two end points runs.
enum esriArcOrientation : int32_t {
    esriArcClockwise = 0,
    esriArcCounterClockwise = 1,
    esriArcMinor = 2,
    esriArcMajor = 3
};

enum esriMultiPatchRingType : int32_t {
    esriMultiPatchUndefinedRing = 1,
    esriMultiPatchOuterRing = 4,
    esriMultiPatchInnerRing = 8,
    esriMultiPatchFirstRing = 16,
    esriMultiPatchRing = 32
};

// Patch kinds of the general multipatch description.
enum esriPatchType : int32_t {
    esriPatchTypeTriangleStrip = 0,
    esriPatchTypeTriangleFan = 1,
    esriPatchTypeOuterRing = 2,
    esriPatchTypeInnerRing = 3,
    esriPatchTypeFirstRing = 4,
    esriPatchTypeRing = 5,
    esriPatchTypeTriangles = 6
};

enum esriNonSimpleReasonEnum : int32_t {
    esriNonSimpleOK = 0,
    esriNonSimpleRingOrientation = 1,
    esriNonSimpleSegmentOrientation = 2,
    esriNonSimpleShortSegments = 3,
    esriNonSimpleSelfIntersections = 4,
    esriNonSimpleUnclosedRing = 5,
    esriNonSimpleEmptyPart = 6,
    esriNonSimpleMismatchedAttributes = 7,
    esriNonSimpleDiscontinuousParts = 8,
    esriNonSimpleEmptyZValues = 9,
    esriNonSimpleDegenerateOverlap = 10
};

struct WKSPoint {
    double X;
    double Y;
};

struct WKSPointZ {
    double X;
    double Y;
    double Z;
};

struct WKSEnvelope {
    double XMin;
    double YMin;
    double XMax;
    double YMax;
};
