// The JSON form of host geometries, as the feature files carry them.  Every
// kind the host makes round-trips without loss: doubles are written with
// enough digits to read back exactly, non-finite values as "NaN",
// "Infinity" and "-Infinity".
//
//   {"type": "point", "x": 1.5, "y": 2, "z": 3, "m": 7}     (z, m when present)
//   {"type": "line", "vertices": [[x, y], [x, y, z], [x, y, null, m]],
//    "vertex_values": [{"name": "orx_texture_coordinate_u", "values": [...]}]}
//   {"type": "arc", "kind": 1, "centre": [x, y, z], "rotation": 0,
//    "primary_axis": 5, "secondary_axis": 5, "start_angle": 0,
//    "sweep_angle": 90, "end_angle": 90, "start_point": [...],
//    "end_point": [...], "interior_point": [...]}            (interior when held)
//   {"type": "path", "segments": [<line or arc>, ...]}
//   {"type": "polygon", "boundary": <curve>}
//   {"type": "ellipse", "boundary": <arc>}
//   {"type": "donut", "outer": <area>, "inner": [<area>, ...]}
//   {"type": "aggregate" | "multipoint" | "multicurve" | "multiarea", "parts": [...]}
//   {"type": "text", "text": "utf-8" (or "text_utf16": [code units]),
//    "size": 1, "rotation": 0, "font": "", "bold": false, "italic": false,
//    "underlined": false, "location": <geometry>}
//   {"type": "null"}
//   {"type": "face", "area": <area>, "appearance": [front, back]}
//   {"type": "triangle_strip" | "triangle_fan", "vertices": [...],
//    "vertex_values": [...], "reversed": false, "appearance": [front, back]}
//   {"type": "mesh", "vertices": [...], "normals": [...],
//    "texture_coordinates": [[u, v, w, q], ...],
//    "faces": [{"vertices": [a, b, c, d], "normals": [...], "textures": [...],
//               "appearance": 0}], "appearance": [front, back]}
//   {"type": "multisurface", "parts": [...]}
//   {"type": "composite_surface", "surfaces": [...], "appearance": [front, back]}
//   {"type": "boundary_solid", "outer": [...], "inner": [...]}
//   {"type": "multisolid" | "composite_solid", "solids": [...]}
//   {"type": "raster", ...}                          (geometryjsonraster.h)
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "orx/iorxgeometry.h"

namespace orxhost {

// Null for a null pointer.
nlohmann::json geometryToJson(const IORXGeometry* geometry);
nlohmann::json geometryToJson(const IORXGeometry& geometry);
// The same, failing where the geometry's content cannot be read (a raster
// whose cells cannot be read): false, "unknown" and the reason in error.
bool geometryToJson(const IORXGeometry& geometry, nlohmann::json& out, std::string& error);

// True and a new geometry (the caller's) in `out`; false, null and a
// description in `error` when the value is not a geometry.
bool geometryFromJson(const nlohmann::json& json, IORXGeometry*& out, std::string& error);
IORXGeometry* geometryFromJson(const nlohmann::json& json, std::string& error);

}  // namespace orxhost
