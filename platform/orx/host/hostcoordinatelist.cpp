/*
 * Copies a shape's vertices into self-contained parts and lets a caller walk them with a
 * forward-only cursor. The constructor regroups the rings, the coordinate getters read the current
 * part through vertex(), and nextPart() moves on. takePartList() builds a second list from the
 * current part, which the first list owns until it is released or the first list is destroyed.
 */
#include "orx/host/hostcoordinatelist.h"

#include "com/live.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace orxhost {

namespace {

std::atomic<long> gLiveLists{0};

const bool gRegistered = [] {
    com::liveCounters().registerCounter("host coordinate lists",
                                        [] { return HostCoordinateList::liveCount(); });
    return true;
}();

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

HostCoordinateList::HostCoordinateList(const std::vector<ShapeVertex>& vertices,
                                       const std::vector<ShapePart>& parts)
{
    ++gLiveLists;
    for (const ShapePart& p : parts) {
        Part part{p.type, {}, {}};
        for (const auto& [first, count] : p.rings) {
            // Comparing with the space left avoids a sum that could wrap. With 10 vertices, a ring
            // of first 8 and count 5 has only 2 left and is skipped.
            if (first > vertices.size() || count > vertices.size() - first)
                continue;
            // Must run before the insert, while the size is still the ring's new start: rings (10,
            // 4) and (20, 5) become (0, 4) and (4, 5).
            part.rings.push_back({static_cast<uint32_t>(part.vertices.size()), count});
            part.vertices.insert(part.vertices.end(), vertices.begin() + first,
                                 vertices.begin() + first + count);
        }
        if (!part.vertices.empty())
            parts_.push_back(std::move(part));
    }
}

HostCoordinateList::~HostCoordinateList()
{
    --gLiveLists;
}

long HostCoordinateList::liveCount()
{
    return gLiveLists.load();
}

uint32_t HostCoordinateList::count() const
{
    return hasCoordinates() ? static_cast<uint32_t>(parts_[current_].vertices.size()) : 0;
}

const ShapeVertex* HostCoordinateList::vertex(uint32_t index) const
{
    if (!hasCoordinates() || index >= parts_[current_].vertices.size())
        return nullptr;
    return &parts_[current_].vertices[index];
}

double HostCoordinateList::getX(uint32_t index) const
{
    auto* v = vertex(index);
    return v ? v->x : kNaN;
}
double HostCoordinateList::getY(uint32_t index) const
{
    auto* v = vertex(index);
    return v ? v->y : kNaN;
}
double HostCoordinateList::getZ(uint32_t index) const
{
    auto* v = vertex(index);
    return v ? v->z : kNaN;
}

uint32_t HostCoordinateList::partGeometryType() const
{
    return hasCoordinates() ? parts_[current_].type : 0;
}

void HostCoordinateList::nextPart()
{
    // Stops at one past the last part, so further calls change nothing.
    if (current_ < parts_.size())
        ++current_;
}

IORXCoordinateList* HostCoordinateList::takePartList(int32_t, int32_t)
{
    if (!hasCoordinates())
        return nullptr;
    const Part& p = parts_[current_];
    std::vector<ShapePart> rings;
    // Each ring becomes a part of its own, and its offsets already fit p.vertices.
    for (const auto& r : p.rings)
        rings.push_back(ShapePart{kORXFeatureArea, {r}});
    lent_.push_back(std::make_unique<HostCoordinateList>(p.vertices, rings));
    return lent_.back().get();
}

void HostCoordinateList::releasePartList(IORXCoordinateList* list)
{
    // Destroys the matching list; a pointer that isn't in lent_ is ignored.
    std::erase_if(lent_, [list](const auto& l) { return l.get() == list; });
}

}  // namespace orxhost
