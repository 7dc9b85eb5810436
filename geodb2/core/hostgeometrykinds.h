// The host geometry kinds the plug-in tells geometries apart by, asked
// through IORXGeometry::isKind.  Every place that sorts host geometries by
// kind uses these names, so that one kind means one set of geometries
// throughout: an area is any area (polygons, ellipses and donuts), never
// only a polygon.
#pragma once

#include "orx/iorxgeometry.h"

namespace hostkind {

inline constexpr int kNull = kORXNull;
// Any area: a polygon, an ellipse or a donut.
inline constexpr int kArea = kORXArea;
// Any curve: a line, an arc or a path of them.
inline constexpr int kPath = kORXCurve;
inline constexpr int kPoint = kORXPoint;
inline constexpr int kRaster = kORXRaster;
inline constexpr int kText = kORXText;
// Collections: every aggregate, aggregates of areas only, and aggregates
// of curves only.
inline constexpr int kAggregate = kORXAggregate;
inline constexpr int kMultiArea = kORXMultiArea;
inline constexpr int kMultiCurve = kORXMultiCurve;

}  // namespace hostkind
