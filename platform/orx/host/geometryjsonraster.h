// The JSON form of raster geometries (see geometryjson.h):
//
//   {"type": "raster", "rows": 2, "columns": 3, "cell_spacing": [sx, sy],
//    "reference_fraction": [fx, fy], "origin": [ox, oy], "rotation": 0, "shear": 0,
//    "bands": [{"name": "", "interpretation": 8, "kind": 1, "tile_size": [rows, columns],
//               "cells": "<base64, row by row>", "nodata": <tile>,
//               "palettes": [{"name": "", "keys": <tile>, "colours": <tile>}]}]}
//   <tile> = {"interpretation": 8, "rows": 1, "columns": 1, "cells": "<base64>"}
//
// A raster's cells are read through its bands (their populators included)
// and come back held by memory bands.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "orx/iorxraster.h"

namespace orxhost {

// False (with a reason) for a raster whose cells cannot be read.
bool rasterToJson(const IORXRaster& raster, nlohmann::json& out, std::string& error);
// Null (with a reason) when the value is no raster.
IORXGeometry* rasterFromJson(const nlohmann::json& json, std::string& error);

}  // namespace orxhost
