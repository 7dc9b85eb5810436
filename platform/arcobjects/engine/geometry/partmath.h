// Mathematics of parts (paths and rings): length, points along, boxes,
// areas, orientation, densification and nesting of rings.
#pragma once

#include "arcobjects/engine/geometry/segmentmath.h"

#include <limits>
#include <span>
#include <vector>

namespace aoengine::geom {

double partLength(const Part& part);
void addPartToBox(const Part& part, Box& box);
// Positive for counter-clockwise rings.
double ringSignedArea(const Part& part);
void reversePart(Part& part);
// Appends a segment; one that does not start at the part's end is joined
// by a straight line when `join` is set.  Returns false when the segment
// does not continue the part and join is not set.
bool appendSegment(Part& part, const Segment& segment, bool join);
// Every point of the part with curves replaced by chords within
// maxDeviation (the first vertex included).
std::vector<Vertex> densifyPart(const Part& part, double maxDeviation);
// The point at a distance along the part, clamped to the ends or extended
// along the end tangents.
Vertex pointAlongPart(const Part& part, double distance, esriSegmentExtension extension);
bool isPartClosed(const Part& part);
// A ring whose points (curves included) all lie on one line encloses nothing.
bool isRingDegenerate(const Part& part);
bool isChainCollinear(const std::vector<Vertex>& points);
// The same, given the box of the points' x and y.
bool isChainCollinear(const std::vector<Vertex>& points, const Box& box);
// Adds a closing line when the last vertex differs from the first.
void closePart(Part& part);
// Vertex edits: a moved vertex keeps the arcs beside it arcs; an inserted
// vertex splits the curve it lands on into two lines; removing vertices
// joins their neighbours by a line.
void moveVertex(Part& part, std::size_t index, const Vertex& v);
void insertVertex(Part& part, std::size_t index, const Vertex& v);
void removeVertices(Part& part, std::size_t index, std::size_t count);

// The deviation that curves are densified to for relations and
// simplification: far below any tolerance at the shape's scale.
double relationDeviation(const Box& box);

// Point in a closed ring of points (crossing rule); points on the boundary
// count as inside.
bool pointInRing(const std::vector<Vertex>& ring, double x, double y);
// Distance from a point to a chain of points.
double distanceToChain(const std::vector<Vertex>& chain, double x, double y);

// For each ring, the index of the ring that immediately contains it (-1
// for none) and the number of rings around it.
struct RingNesting {
    int parent = -1;
    int depth = 0;
};
std::vector<RingNesting> nestRings(const std::vector<std::vector<Vertex>>& rings);
// A ring as the nesting sees it: its points (not copied), the absolute
// area they enclose and the box of their x and y.
struct RingExtent {
    const std::vector<Vertex>* points = nullptr;
    double area = 0.0;
    Box box;
};
// The extent of a chain of points, as nestRings measures it.
RingExtent ringExtentOf(const std::vector<Vertex>& points);
std::vector<RingNesting> nestRings(std::span<const RingExtent> rings);
// How near a ring the nesting takes a point of another ring at (x, y) to
// be on it: such a point does not tell inside from outside.
double ringNearness(double x, double y);

// The nesting as nestRings makes it, with whether ring i lies inside ring
// j answered by inside(i, j): asked only where ring i's box lies in ring
// j's and its area is no larger.
template <class Inside>
std::vector<RingNesting> nestRingsBy(std::span<const RingExtent> rings, Inside&& inside)
{
    const std::size_t n = rings.size();
    std::vector<RingNesting> nesting(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Box& inner = rings[i].box;
        if (inner.isEmpty())
            continue;
        double parentArea = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < n; ++j) {
            const Box& outer = rings[j].box;
            if (i == j || rings[j].area < rings[i].area || outer.isEmpty())
                continue;
            if (inner.xmin < outer.xmin || inner.xmax > outer.xmax || inner.ymin < outer.ymin ||
                inner.ymax > outer.ymax)
                continue;
            if (rings[j].area == rings[i].area && j > i)
                continue;  // equal rings: the earlier one is outside
            if (!inside(i, j))
                continue;
            ++nesting[i].depth;
            if (rings[j].area < parentArea) {
                parentArea = rings[j].area;
                nesting[i].parent = static_cast<int>(j);
            }
        }
    }
    return nesting;
}

}  // namespace aoengine::geom
