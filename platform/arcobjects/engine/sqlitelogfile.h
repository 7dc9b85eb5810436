#pragma once

// The file layer the engine's SQLite connections open their databases with:
// the platform's own, except that a frame of the write-ahead log goes to the
// file in one write instead of two (its header, then its page).
namespace aoengine {

// The layer's name, registered on first call (nullptr: SQLite's default,
// should it be unavailable).
const char* logFileLayerName();

}  // namespace aoengine
