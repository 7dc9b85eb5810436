// A snapshot of a feature's classic shape, part by part, lent by
// IORXFeature::getCoordinateList.
#pragma once

#include "orx/host/hostfeature.h"

#include <memory>
#include <vector>

namespace orxhost {

// Holds its own copies of the vertices, so it stays readable after the vectors given to the
// constructor are gone.
class HostCoordinateList final : public IORXCoordinateList {
public:
    // Parts without vertices are left out.
    HostCoordinateList(const std::vector<ShapeVertex>& vertices, const std::vector<ShapePart>& parts);
    ~HostCoordinateList() override;

    static long liveCount();

    // False from the start if no part was kept, and again once the cursor has passed the last one.
    int32_t hasCoordinates() const override { return current_ < parts_.size(); }
    uint32_t count() const override;
    double getX(uint32_t index) const override;
    double getY(uint32_t index) const override;
    double getZ(uint32_t index) const override;
    uint32_t partGeometryType() const override;
    void nextPart() override;
    IORXCoordinateList* takePartList(int32_t perPart, int32_t rings) override;
    void releasePartList(IORXCoordinateList* list) override;

    uint32_t partCount() const { return static_cast<uint32_t>(parts_.size()); }

private:
    struct Part {
        uint32_t type;
        std::vector<ShapeVertex> vertices;
        std::vector<std::pair<uint32_t, uint32_t>> rings;  // within `vertices`
    };
    const ShapeVertex* vertex(uint32_t index) const;

    std::vector<Part> parts_;
    // Runs from 0 to parts_.size(), where the latter means the end.
    std::size_t current_ = 0;
    // Each list sits in its own allocation, so lent pointers survive growth of the vector. The
    // unique_ptr also makes the class non-copyable, which keeps the live count balanced.
    std::vector<std::unique_ptr<HostCoordinateList>> lent_;
};

}  // namespace orxhost
