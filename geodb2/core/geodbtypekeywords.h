// Type keywords of the dataset kinds, as features and definition lines carry
// them in their geodb_type attribute.
#pragma once

namespace kw {
// These are plain character pointers, so compare them by content: == between two of them, or with
// a host string's data, compares addresses.
inline constexpr const char* geodb_point = "geodb_point";
inline constexpr const char* geodb_multipoint = "geodb_multipoint";
// Has no row in the utility centre's keyword table, so kindFromKeyword refuses it; geodb_polyline
// is the line keyword that translates.
inline constexpr const char* geodb_line = "geodb_line";
inline constexpr const char* geodb_polyline = "geodb_polyline";
inline constexpr const char* geodb_arc = "geodb_arc";
inline constexpr const char* geodb_polygon = "geodb_polygon";
inline constexpr const char* geodb_ellipse = "geodb_ellipse";
inline constexpr const char* geodb_annotation = "geodb_annotation";
inline constexpr const char* geodb_pro_annotation = "geodb_pro_annotation";
inline constexpr const char* geodb_dimension = "geodb_dimension";
inline constexpr const char* geodb_table = "geodb_table";
inline constexpr const char* geodb_simple_junction = "geodb_simple_junction";
inline constexpr const char* geodb_simple_edge = "geodb_simple_edge";
inline constexpr const char* geodb_complex_edge = "geodb_complex_edge";
inline constexpr const char* geodb_metadata = "geodb_metadata";
inline constexpr const char* geodb_multipatch = "geodb_multipatch";
// What kindKeyword answers for a kind it cannot translate; kindFromKeyword does not accept it
// back.
inline constexpr const char* geodb_invalid = "geodb_invalid";
inline constexpr const char* geodb_relationship = "geodb_relationship";
inline constexpr const char* geodb_attributed_relationship = "geodb_attributed_relationship";
inline constexpr const char* geodb_raster = "geodb_raster";
// The two kg_ keywords lack the geodb_ prefix, so a test for that prefix would miss them.
inline constexpr const char* kg_entity = "kg_entity";
inline constexpr const char* kg_relationship = "kg_relationship";
}  // namespace kw
