/*
 * Stores geometric networks as rows of SQL tables and joins features to them by comparing
 * coordinates within a tolerance. connect is the way in for a feature: it skips one that already
 * has elements, then hands the shape to connectJunction or connectEdge. Both look for a junction
 * with junctionAt and make a missing one through newJunction, which also cuts the complex edge
 * elements that have a vertex there. Elements refer to each other by eid, which is numbered per
 * network and per element type. createNetwork makes the tables, so it has to run once in a store
 * before the writing methods. No transaction is opened here; grouping the several statements of
 * one connect is left to the caller.
 */
#include "arcobjects/engine/networkstore.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/geometry/shapecodec.h"
#include "arcobjects/engine/store.h"

#include <cmath>

namespace aoengine {

namespace {

// The primary key on class lets a feature class belong to one network at most. Elements are keyed
// by network, type and eid together, so junction 5 and edge 5 can exist side by side. A junction
// with class 0 has no feature behind it, and shape is filled for complex edges only.
constexpr const char* kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS gdb_networks(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
    " dataset INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS gdb_network_classes(class INTEGER PRIMARY KEY, network INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS gdb_network_elements(network INTEGER NOT NULL, type INTEGER NOT NULL,"
    " eid INTEGER NOT NULL, class INTEGER NOT NULL, oid INTEGER NOT NULL, sub INTEGER NOT NULL,"
    " from_eid INTEGER, to_eid INTEGER, minx REAL, miny REAL, maxx REAL, maxy REAL, shape BLOB,"
    " PRIMARY KEY(network, type, eid))",
    "CREATE INDEX IF NOT EXISTS gdb_network_elements_feature ON gdb_network_elements(network, class, oid)",
};

// readRows takes these columns by position, so a change of order or a new column here needs the
// same change there.
constexpr const char* kElementColumns = "SELECT eid, type, class, oid, sub, from_eid, to_eid, minx, miny, "
                                        "maxx, maxy, shape FROM gdb_network_elements";

// The test is a square, not a circle: with tolerance 1 a vertex off by 0.9 in both x and y is
// near, though it lies about 1.27 away. This matches the BETWEEN ranges of junctionAt, so both
// agree on what the same point is.
bool near(const geom::Vertex& a, double x, double y, double tolerance)
{
    return std::fabs(a.x - x) <= tolerance && std::fabs(a.y - y) <= tolerance;
}

// One stretch of a path as a polyline of one part.
void stretchOf(const geom::Shape& shape, const geom::Part& part, std::size_t first, std::size_t last,
               NetworkElement& element)
{
    geom::Shape piece;
    piece.type = esriGeometryPolyline;
    piece.zAware = shape.zAware;
    piece.mAware = shape.mAware;
    geom::Part stretch;
    // Both first and last belong to the stretch, hence the + 1. Neighbouring stretches share the
    // vertex they were cut at: five vertices cut at 2 give 0 to 2 and 2 to 4.
    stretch.vertices.assign(part.vertices.begin() + static_cast<std::ptrdiff_t>(first),
                            part.vertices.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    stretch.curves.assign(part.curves, first, last);
    // The element may arrive with the box of a longer or an earlier stretch, as cutElement passes
    // a copy and connectEdge reuses one object, so the box has to start empty. Covering the
    // vertices is enough for cutComplexEdgesAt, which compares vertices only.
    element.box = geom::Box();
    for (const geom::Vertex& v : stretch.vertices)
        element.box.add(v.x, v.y);
    piece.parts.push_back(std::move(stretch));
    element.shape.clear();
    encodeShapeValue(piece, element.shape);
}

// Runs a writing statement with a single step. A returned row counts as success too; any other
// result becomes a failure carrying the given text.
HRESULT stepDone(Statement& statement, std::string_view what)
{
    const StepResult rc = statement.step();
    if (rc != StepResult::Done && rc != StepResult::Row)
        return statement.failure(what);
    return S_OK;
}

}  // namespace

// Runs a query that yields one integer. Keys are bound in order from 1, so a query that repeats ?1
// still takes one key for it. A query without a result row is a failure, which suits aggregates:
// they return a row even over an empty table.
HRESULT NetworkStore::countOf(const char* sql, std::initializer_list<int64_t> keys, int64_t& count,
                              std::string_view what)
{
    Statement statement;
    if (HRESULT hr = store_.prepare(sql, statement); FAILED(hr))
        return hr;
    int index = 0;
    for (int64_t key : keys)
        statement.bindInt(++index, key);
    const StepResult rc = statement.step();
    if (rc != StepResult::Row)
        return statement.failure(what);
    count = statement.columnInt(0);
    return S_OK;
}

// Feature types outside the network kinds map to None, which connect refuses when the feature has
// no elements yet.
NetworkRole networkRoleOf(esriFeatureType featureType)
{
    switch (featureType) {
    case esriFTSimpleJunction: return NetworkRole::Junction;
    case esriFTSimpleEdge: return NetworkRole::SimpleEdge;
    case esriFTComplexEdge: return NetworkRole::ComplexEdge;
    default: return NetworkRole::None;
    }
}

HRESULT NetworkStore::createTables()
{
    // Each statement tolerates what already exists, so this can run again for every new network.
    for (const char* sql : kCreateTables)
        if (HRESULT hr = store_.exec(sql); FAILED(hr))
            return hr;
    return S_OK;
}

HRESULT NetworkStore::tablesExist(bool& exist)
{
    // One table can stand for all of them because createTables makes the element table last: once
    // it exists, the other two were created before it.
    return store_.hasTable("gdb_network_elements", exist);
}

HRESULT NetworkStore::networkOfClass(int64_t classId, int64_t& network, bool& found)
{
    found = false;
    bool exist = false;
    // A store that never held a network has no tables. That is no error: hr is S_OK here and found
    // stays false, whereas preparing the query below would fail.
    if (HRESULT hr = tablesExist(exist); FAILED(hr) || !exist)
        return hr;
    Statement statement;
    if (HRESULT hr = store_.prepare("SELECT network FROM gdb_network_classes WHERE class = ?", statement);
        FAILED(hr))
        return hr;
    statement.bindInt(1, classId);
    const StepResult rc = statement.step();
    if (rc == StepResult::Row) {
        network = statement.columnInt(0);
        found = true;
        return S_OK;
    }
    // Done without a row means the class is in no network, reported as success with found false.
    return rc == StepResult::Done ? S_OK : statement.failure("The network of the class cannot be read");
}

HRESULT NetworkStore::findNetwork(std::u16string_view name, int64_t dataset, int64_t& network, bool& found)
{
    found = false;
    bool exist = false;
    if (HRESULT hr = tablesExist(exist); FAILED(hr) || !exist)
        return hr;
    Statement statement;
    // Names are unique only within a dataset, as far as this lookup goes. NOCASE folds ASCII
    // letters alone: "MAIN" finds "Main", but accented letters must match exactly.
    if (HRESULT hr = store_.prepare(
            "SELECT id FROM gdb_networks WHERE name = ? COLLATE NOCASE AND dataset = ?", statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, name);
    statement.bindInt(2, dataset);
    const StepResult rc = statement.step();
    if (rc == StepResult::Row) {
        network = statement.columnInt(0);
        found = true;
        return S_OK;
    }
    return rc == StepResult::Done ? S_OK : statement.failure("The networks cannot be read");
}

HRESULT NetworkStore::createNetwork(std::u16string_view name, int64_t dataset, int64_t& network)
{
    // The first network of a store brings the tables into being. The name is not checked against
    // existing networks, and the table has no unique rule for it, so a caller that cares asks
    // findNetwork first.
    if (HRESULT hr = createTables(); FAILED(hr))
        return hr;
    Statement statement;
    if (HRESULT hr = store_.prepare("INSERT INTO gdb_networks(name, dataset) VALUES(?, ?)", statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, name);
    statement.bindInt(2, dataset);
    if (HRESULT hr = stepDone(statement, "The network cannot be stored"); FAILED(hr))
        return hr;
    // Has to be read straight after the insert, since a later insert on the store would replace
    // the value.
    network = store_.lastInsertId();
    return S_OK;
}

// Fails for a class that is already in a network, this one or another, because class is the
// primary key of the table.
HRESULT NetworkStore::addClass(int64_t network, int64_t classId)
{
    Statement statement;
    if (HRESULT hr =
            store_.prepare("INSERT INTO gdb_network_classes(class, network) VALUES(?, ?)", statement);
        FAILED(hr))
        return hr;
    statement.bindInt(1, classId);
    statement.bindInt(2, network);
    return stepDone(statement, "The class cannot join the network");
}

HRESULT NetworkStore::networkName(int64_t network, std::u16string& name)
{
    Statement statement;
    if (HRESULT hr = store_.prepare("SELECT name FROM gdb_networks WHERE id = ?", statement); FAILED(hr))
        return hr;
    statement.bindInt(1, network);
    const StepResult rc = statement.step();
    if (rc == StepResult::Row) {
        name = statement.columnText16(0);
        return S_OK;
    }
    // Unlike in the lookups above, a missing row is an error here: the caller holds an id that
    // should name a network.
    return rc == StepResult::Done ? fail(E_FAIL, "The geometric network no longer exists.")
                                  : statement.failure("The network cannot be read");
}

// For queries whose parameters are all integers, bound in the order of keys. Searches by
// coordinate bind doubles, so they prepare their own statement and share only readRows.
HRESULT NetworkStore::readElements(const std::string& sql, const std::vector<int64_t>& keys,
                                   std::vector<NetworkElement>& out)
{
    Statement statement;
    if (HRESULT hr = store_.prepare(sql, statement); FAILED(hr))
        return hr;
    for (std::size_t i = 0; i < keys.size(); ++i)
        statement.bindInt(static_cast<int>(i) + 1, keys[i]);
    return readRows(statement, out);
}

HRESULT NetworkStore::readRows(Statement& statement, std::vector<NetworkElement>& out)
{
    // Rows of an earlier call are dropped first. If a step fails midway, out holds the elements
    // read up to then.
    out.clear();
    for (;;) {
        const StepResult rc = statement.step();
        if (rc == StepResult::Done)
            return S_OK;
        if (rc != StepResult::Row)
            return statement.failure("The network elements cannot be read");
        NetworkElement element;
        element.eid = statement.columnInt(0);
        element.type = static_cast<esriElementType>(statement.columnInt(1));
        element.classId = statement.columnInt(2);
        element.oid = statement.columnInt(3);
        element.sub = statement.columnInt(4);
        element.from = statement.columnInt(5);
        element.to = statement.columnInt(6);
        // Adding the two stored corners rebuilds the box; for a junction both corners are the same
        // point.
        element.box.add(statement.columnDouble(7), statement.columnDouble(8));
        element.box.add(statement.columnDouble(9), statement.columnDouble(10));
        if (!statement.isNull(11)) {
            // The blob memory belongs to the statement and is not valid past the next step, so the
            // bytes are copied. A null leaves the shape empty, the reverse of what insertElement
            // writes.
            std::span<const uint8_t> shape = statement.columnBlob(11);
            element.shape.assign(shape.begin(), shape.end());
        }
        out.push_back(std::move(element));
    }
}

HRESULT NetworkStore::elementsOf(int64_t network, int64_t classId, int64_t oid, esriElementType type,
                                 std::vector<NetworkElement>& out)
{
    out.clear();
    bool exist = false;
    if (HRESULT hr = tablesExist(exist); FAILED(hr) || !exist)
        return hr;
    // Ordering by sub returns the elements of a complex edge in sequence along the feature,
    // whatever their eids are after cuts.
    return readElements(std::string(kElementColumns) +
                            " WHERE network = ? AND class = ? AND oid = ? AND type = ? ORDER BY sub",
                        {network, classId, oid, static_cast<int64_t>(type)}, out);
}

// The key allows one row at most. out is left untouched when nothing is found, so found must be
// looked at first. The tables are not checked for, so the network has to exist already.
HRESULT NetworkStore::element(int64_t network, esriElementType type, int64_t eid, NetworkElement& out,
                              bool& found)
{
    std::vector<NetworkElement> elements;
    if (HRESULT hr =
            readElements(std::string(kElementColumns) + " WHERE network = ? AND type = ? AND eid = ?",
                         {network, static_cast<int64_t>(type), eid}, elements);
        FAILED(hr))
        return hr;
    found = !elements.empty();
    if (found)
        out = std::move(elements.front());
    return S_OK;
}

HRESULT NetworkStore::elementCount(int64_t network, esriElementType type, int64_t& count)
{
    return countOf("SELECT count(*) FROM gdb_network_elements WHERE network = ? AND type = ?",
                   {network, type}, count, "The network elements cannot be counted");
}

HRESULT NetworkStore::edgeFeatureCount(int64_t network, int64_t junctionEid, int64_t& count)
{
    // Counts features, not elements. If a complex edge passes through junction 7 as two elements
    // and a simple edge starts there, three rows match but the distinct class and oid pairs give
    // 2.
    return countOf("SELECT count(*) FROM (SELECT DISTINCT class, oid FROM gdb_network_elements"
                   " WHERE network = ?1 AND type = 2 AND (from_eid = ?2 OR to_eid = ?2))",
                   {network, junctionEid}, count, "The edges of the junction cannot be counted");
}

HRESULT NetworkStore::junctionFeatureCount(int64_t network, int64_t classId, int64_t oid, int64_t& count)
{
    // The UNION gathers the end junctions of the feature's elements without duplicates, so a
    // junction shared by two stretches or by both ends of a closed edge counts once. Junctions of
    // class 0 are left out: elements 1 to 2 and 2 to 3 with an orphan at 2 give a count of 2.
    return countOf(
        "SELECT count(*) FROM gdb_network_elements j WHERE j.network = ?1 AND j.type = 1 AND j.class <> 0"
        " AND j.eid IN (SELECT from_eid FROM gdb_network_elements WHERE network = ?1 AND type = 2"
        " AND class = ?2 AND oid = ?3 UNION SELECT to_eid FROM gdb_network_elements WHERE network = ?1"
        " AND type = 2 AND class = ?2 AND oid = ?3)",
        {network, classId, oid}, count, "The junctions of the edge cannot be counted");
}

// The highest eid in use plus one, or 1 when the network has none of that type. Nothing is
// reserved: the element must be inserted before the next call for the same type, or both would get
// the same number.
HRESULT NetworkStore::nextEid(int64_t network, esriElementType type, int64_t& eid)
{
    return countOf(
        "SELECT coalesce(max(eid), 0) + 1 FROM gdb_network_elements WHERE network = ? AND type = ?",
        {network, type}, eid, "The next element id cannot be read");
}

HRESULT NetworkStore::insertElement(int64_t network, const NetworkElement& element)
{
    Statement statement;
    if (HRESULT hr =
            store_.prepare("INSERT INTO gdb_network_elements(network, type, eid, class, oid, sub, from_eid,"
                           " to_eid, minx, miny, maxx, maxy, shape) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                           " ?, ?, ?)",
                           statement);
        FAILED(hr))
        return hr;
    statement.bindInt(1, network);
    statement.bindInt(2, element.type);
    statement.bindInt(3, element.eid);
    statement.bindInt(4, element.classId);
    statement.bindInt(5, element.oid);
    statement.bindInt(6, element.sub);
    statement.bindInt(7, element.from);
    statement.bindInt(8, element.to);
    statement.bindDouble(9, element.box.xmin);
    statement.bindDouble(10, element.box.ymin);
    statement.bindDouble(11, element.box.xmax);
    statement.bindDouble(12, element.box.ymax);
    // Null is more than a saving: cutComplexEdgesAt picks its candidates by a shape that is not
    // null, so an empty blob would draw simple edges into the cutting and fail to decode.
    if (element.shape.empty())
        statement.bindNull(13);
    else
        statement.bindBlob(13, element.shape.data(), element.shape.size());
    return stepDone(statement, "The network element cannot be stored");
}

HRESULT NetworkStore::junctionAt(int64_t network, const geom::Vertex& at, double tolerance,
                                 NetworkElement& out, bool& found)
{
    found = false;
    Statement statement;
    // The box of a junction is a single point, so minx and miny are its position. When several
    // junctions lie within the tolerance, the lowest eid wins rather than the nearest one, which
    // keeps the answer the same on every call.
    if (HRESULT hr = store_.prepare(std::string(kElementColumns) +
                                        " WHERE network = ? AND type = 1 AND minx BETWEEN ? AND ?"
                                        " AND miny BETWEEN ? AND ? ORDER BY eid LIMIT 1",
                                    statement);
        FAILED(hr))
        return hr;
    statement.bindInt(1, network);
    statement.bindDouble(2, at.x - tolerance);
    statement.bindDouble(3, at.x + tolerance);
    statement.bindDouble(4, at.y - tolerance);
    statement.bindDouble(5, at.y + tolerance);
    std::vector<NetworkElement> junctions;
    if (HRESULT hr = readRows(statement, junctions); FAILED(hr))
        return hr;
    found = !junctions.empty();
    if (found)
        out = std::move(junctions.front());
    return S_OK;
}

// Adds a junction without looking for one already at the point; both callers ask junctionAt first.
// The junction is stored before edges are cut, so that the eid the cut elements point to exists.
HRESULT NetworkStore::newJunction(int64_t network, int64_t classId, int64_t oid, const geom::Vertex& at,
                                  double tolerance, int64_t& eid)
{
    NetworkElement junction;
    junction.type = esriETJunction;
    junction.classId = classId;
    junction.oid = oid;
    junction.box.add(at.x, at.y);
    if (HRESULT hr = nextEid(network, esriETJunction, junction.eid); FAILED(hr))
        return hr;
    if (HRESULT hr = insertElement(network, junction); FAILED(hr))
        return hr;
    eid = junction.eid;
    return cutComplexEdgesAt(network, eid, at, tolerance);
}

HRESULT NetworkStore::junctionFor(int64_t network, const geom::Vertex& at, double tolerance, int64_t& eid)
{
    NetworkElement junction;
    bool found = false;
    if (HRESULT hr = junctionAt(network, at, tolerance, junction, found); FAILED(hr))
        return hr;
    if (found) {
        eid = junction.eid;
        return S_OK;
    }
    // Class 0 and oid 0 mark an orphan junction, whose place connectJunction can later give to a
    // junction feature.
    return newJunction(network, 0, 0, at, tolerance, eid);
}

HRESULT NetworkStore::cutComplexEdgesAt(int64_t network, int64_t junctionEid, const geom::Vertex& at,
                                        double tolerance)
{
    std::vector<NetworkElement> passing;
    Statement statement;
    // The box comparison, widened by the tolerance, is a cheap first choice; the vertices are
    // tested below. Simple edges have no stored shape and drop out, so a junction along them never
    // splits them.
    if (HRESULT hr = store_.prepare(std::string(kElementColumns) +
                                        " WHERE network = ? AND type = 2 AND shape IS NOT NULL AND minx <= ?"
                                        " AND maxx >= ? AND miny <= ? AND maxy >= ?",
                                    statement);
        FAILED(hr))
        return hr;
    statement.bindInt(1, network);
    statement.bindDouble(2, at.x + tolerance);
    statement.bindDouble(3, at.x - tolerance);
    statement.bindDouble(4, at.y + tolerance);
    statement.bindDouble(5, at.y - tolerance);
    // All candidates are read before the first cut, because cutElement updates and inserts rows in
    // the table this query walks.
    if (HRESULT hr = readRows(statement, passing); FAILED(hr))
        return hr;
    for (const NetworkElement& element : passing) {
        geom::Shape shape;
        if (!decodeShapeValue(element.shape.data(), element.shape.size(), shape) || shape.parts.size() != 1)
            return fail(E_FAIL, "A stored network edge element is damaged.");
        const geom::Part& part = shape.parts.front();
        // Only inner vertices count: of five vertices, 1, 2 and 3 are tested. The ends already
        // have their junctions, and a cut there would leave a stretch of one vertex. A junction
        // that meets a segment between two vertices cuts nothing.
        for (std::size_t k = 1; k + 1 < part.vertices.size(); ++k) {
            if (near(part.vertices[k], at.x, at.y, tolerance)) {
                if (HRESULT hr = cutElement(network, element, k, junctionEid); FAILED(hr))
                    return hr;
                // One cut is all this element can take, since the decoded part still describes it
                // as it was before the cut.
                break;
            }
        }
    }
    return S_OK;
}

// Splits an element at an inner vertex. The first half keeps its row, eid and sub; the second
// becomes a new row with a fresh eid and the following sub. Cutting sub 2 of 1, 2, 3 leaves 2 in
// place, moves the old 3 to 4 and inserts the new half as 3.
HRESULT NetworkStore::cutElement(int64_t network, const NetworkElement& element, std::size_t vertex,
                                 int64_t junctionEid)
{
    geom::Shape shape;
    if (!decodeShapeValue(element.shape.data(), element.shape.size(), shape))
        return fail(E_FAIL, "A stored network edge element is damaged.");
    const geom::Part& part = shape.parts.front();
    // Both halves start as copies, so class and oid carry over, the first keeps its from junction
    // and the second its to junction. Only the ends at the cut are replaced.
    NetworkElement first = element;
    stretchOf(shape, part, 0, vertex, first);
    first.to = junctionEid;
    NetworkElement second = element;
    stretchOf(shape, part, vertex, part.vertices.size() - 1, second);
    second.from = junctionEid;
    second.sub = element.sub + 1;
    if (HRESULT hr = nextEid(network, esriETEdge, second.eid); FAILED(hr))
        return hr;
    Statement update;
    if (HRESULT hr =
            store_.prepare("UPDATE gdb_network_elements SET to_eid = ?, minx = ?, miny = ?, maxx = ?,"
                           " maxy = ?, shape = ? WHERE network = ? AND type = 2 AND eid = ?",
                           update);
        FAILED(hr))
        return hr;
    update.bindInt(1, first.to);
    update.bindDouble(2, first.box.xmin);
    update.bindDouble(3, first.box.ymin);
    update.bindDouble(4, first.box.xmax);
    update.bindDouble(5, first.box.ymax);
    update.bindBlob(6, first.shape.data(), first.shape.size());
    update.bindInt(7, network);
    update.bindInt(8, element.eid);
    if (HRESULT hr = stepDone(update, "The network edge cannot be cut"); FAILED(hr))
        return hr;
    // Makes room in the sequence and must run before the insert below: the new half has sub + 1,
    // so it would be shifted as well if it were already stored.
    Statement shift;
    if (HRESULT hr =
            store_.prepare("UPDATE gdb_network_elements SET sub = sub + 1 WHERE network = ? AND type = 2"
                           " AND class = ? AND oid = ? AND sub > ?",
                           shift);
        FAILED(hr))
        return hr;
    shift.bindInt(1, network);
    shift.bindInt(2, element.classId);
    shift.bindInt(3, element.oid);
    shift.bindInt(4, element.sub);
    if (HRESULT hr = stepDone(shift, "The network edge cannot be cut"); FAILED(hr))
        return hr;
    return insertElement(network, second);
}

HRESULT NetworkStore::connectJunction(int64_t network, int64_t classId, int64_t oid, const geom::Vertex& at,
                                      double tolerance)
{
    NetworkElement there;
    bool found = false;
    if (HRESULT hr = junctionAt(network, at, tolerance, there, found); FAILED(hr))
        return hr;
    // An orphan may be taken over, but a point holds one junction feature only.
    if (found && there.classId != 0)
        return fail(E_FAIL, "Another junction feature stands at the junction's point.");
    if (!found) {
        int64_t eid = 0;
        return newJunction(network, classId, oid, at, tolerance, eid);
    }
    // The junction feature takes the place of the orphan junction.
    Statement statement;
    // The eid stays, so edges that end at this junction remain connected without being touched.
    // The stored position stays too, which may differ from the feature's point by up to the
    // tolerance. No cutting is needed, as newJunction did it when the orphan was made.
    if (HRESULT hr =
            store_.prepare("UPDATE gdb_network_elements SET class = ?, oid = ? WHERE network = ? AND type = 1"
                           " AND eid = ?",
                           statement);
        FAILED(hr))
        return hr;
    statement.bindInt(1, classId);
    statement.bindInt(2, oid);
    statement.bindInt(3, network);
    statement.bindInt(4, there.eid);
    return stepDone(statement, "The junction cannot be stored");
}

HRESULT NetworkStore::connectEdge(int64_t network, int64_t classId, int64_t oid, bool complex,
                                  const geom::Shape& shape, double tolerance)
{
    if (shape.type != esriGeometryPolyline || shape.parts.empty())
        return fail(E_FAIL, "A network edge needs a polyline.");
    if (!complex && shape.parts.size() != 1)
        return fail(E_FAIL, "A simple edge has one part.");
    // A simple edge is one element with sub 0. The elements of a complex edge count from 1 and run
    // on across its parts.
    int64_t sub = complex ? 1 : 0;
    for (const geom::Part& part : shape.parts) {
        if (part.vertices.size() < 2)
            return fail(E_FAIL, "A network edge needs two vertices.");
        const std::size_t last = part.vertices.size() - 1;
        NetworkElement element;
        element.type = esriETEdge;
        element.classId = classId;
        element.oid = oid;
        // Making this junction can cut complex edges of other features that have a vertex at the
        // point.
        if (HRESULT hr = junctionFor(network, part.vertices.front(), tolerance, element.from); FAILED(hr))
            return hr;
        std::size_t start = 0;
        // Stores the stretch from start to end, then moves from and start to its end, so each
        // stretch begins at the junction where the last one stopped. The element object is reused,
        // with its class and oid unchanged.
        auto addStretch = [&](std::size_t end, int64_t to) -> HRESULT {
            element.to = to;
            element.sub = sub;
            if (complex) {
                stretchOf(shape, part, start, end, element);
                ++sub;
            } else {
                // A simple edge reaches this once, for its whole part, so the box spans all
                // vertices and the shape stays empty.
                element.box = geom::Box();
                for (const geom::Vertex& v : part.vertices)
                    element.box.add(v.x, v.y);
            }
            if (HRESULT hr = nextEid(network, esriETEdge, element.eid); FAILED(hr))
                return hr;
            if (HRESULT hr = insertElement(network, element); FAILED(hr))
                return hr;
            element.from = to;
            start = end;
            return S_OK;
        };
        // Inner vertices are split only where a junction already stands; none is made for them.
        // With vertices 0 to 4 and a junction at 2, the loop stores 0 to 2 as sub 1 and the call
        // after it stores 2 to 4 as sub 2.
        for (std::size_t k = 1; complex && k < last; ++k) {
            NetworkElement junction;
            bool found = false;
            if (HRESULT hr = junctionAt(network, part.vertices[k], tolerance, junction, found); FAILED(hr))
                return hr;
            if (found)
                if (HRESULT hr = addStretch(k, junction.eid); FAILED(hr))
                    return hr;
        }
        int64_t to = 0;
        // In a closed part the last vertex finds the junction used for the first one, so the edge
        // can begin and end at the same eid.
        if (HRESULT hr = junctionFor(network, part.vertices[last], tolerance, to); FAILED(hr))
            return hr;
        if (HRESULT hr = addStretch(last, to); FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT NetworkStore::connect(int64_t network, int64_t classId, int64_t oid, NetworkRole role,
                              const geom::Shape& shape, double tolerance)
{
    const esriElementType own = role == NetworkRole::Junction ? esriETJunction : esriETEdge;
    std::vector<NetworkElement> joined;
    if (HRESULT hr = elementsOf(network, classId, oid, own, joined); FAILED(hr))
        return hr;
    // A feature that already has elements is left as it is, so connecting twice adds nothing. It
    // also means that a changed shape is not taken up by calling this again.
    if (!joined.empty())
        return S_OK;
    switch (role) {
    case NetworkRole::Junction:
        // A point shape can be present and still hold an empty vertex, so the vertex itself is
        // tested before its coordinates are used.
        if (shape.type != esriGeometryPoint || shape.parts.empty() || shape.parts.front().vertices.empty() ||
            shape.parts.front().vertices.front().isEmpty())
            return fail(E_FAIL, "A network junction needs a point.");
        return connectJunction(network, classId, oid, shape.parts.front().vertices.front(), tolerance);
    case NetworkRole::SimpleEdge: return connectEdge(network, classId, oid, false, shape, tolerance);
    case NetworkRole::ComplexEdge: return connectEdge(network, classId, oid, true, shape, tolerance);
    default: return fail(E_FAIL, "The feature class takes no part in a geometric network.");
    }
}

}  // namespace aoengine
