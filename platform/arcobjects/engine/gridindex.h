// The spatial index of a feature class: a grid of up to three levels whose
// cell sizes come from the shape field's geometry definition.  Each shape is
// entered in the cells of the finest level on which its envelope covers at
// most four cells; the index is an ordinary table of (cell, object ID) under
// its primary-key B-tree.  It is kept up to date row by row, or built in one
// pass after load-only writing.
#pragma once

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aoengine {

// The envelope of an encoded shape; false for an empty or unreadable one.
bool envelopeOfShape(const uint8_t* data, size_t size, Envelope& out);

class GridIndex {
public:
    GridIndex(Store& store, DatasetRecord& record) : store_(store), record_(record) {}

    // The grid sizes in use: the geometry definition's positive sizes, each
    // level coarser than the one before.
    static std::vector<double> levels(const DatasetRecord& record);
    // The sizes given to a class that has none: from the extent and the
    // number of shapes, as one level.
    static double defaultSize(const Envelope& extent, int64_t count);

    // Whether searches can use the index as it stands.
    bool usable() const { return record_.gridState == DatasetRecord::GridState::Current; }
    // Whether rows written now must be entered.
    bool maintained() const { return usable() && !record_.loadOnly; }

    HRESULT add(int64_t oid, const Envelope& envelope);
    HRESULT remove(int64_t oid, const Envelope& envelope);
    // Empties the table and enters every shape of the class again.
    HRESULT rebuild();
    HRESULT drop();
    // Marks the index as to be built again (kept in the catalog).
    HRESULT invalidate();

    // The object IDs whose cells meet the envelope, ascending and unique.
    HRESULT candidates(const Envelope& query, std::vector<int64_t>& oids);

    // The cell keys a shape with this envelope is entered under.
    static void cellsFor(const std::vector<double>& levels, const Envelope& envelope,
                         std::vector<int64_t>& keys);
    // The one cell key of a point, as cellsFor gives it.
    static int64_t pointCell(const std::vector<double>& levels, double x, double y);

private:
    HRESULT createTable();
    template <class Visit>
    HRESULT eachShape(Visit visit);
    // The shape's (cell, object ID) entries added to entries; keys is scratch.
    static void addEntries(const std::vector<double>& levels, int64_t oid, const Envelope& envelope,
                           std::vector<int64_t>& keys, std::vector<std::pair<int64_t, int64_t>>& entries);
    HRESULT writeCells(const std::string& sql, int64_t oid, const Envelope& envelope);
    // Enters sorted, unique (cell, object ID) pairs into the emptied table.
    HRESULT insertEntries(const std::vector<std::pair<int64_t, int64_t>>& entries);

    Store& store_;
    DatasetRecord& record_;
};

}  // namespace aoengine
