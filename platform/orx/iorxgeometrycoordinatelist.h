// A feature's classic coordinates as a list of parts, lent by
// IORXFeature::getCoordinateList and given back with
// IORXFeature::releaseCoordinateList.
//
// The list stands on one part at a time (the first after creation): count
// and getX/getY/getZ read the vertices of that part, partGeometryType gives
// its classic type (1 point, 2 line, 4 area, 8 donut), nextPart moves on and
// hasCoordinates answers true while a part is left.  A donut part lists its
// rings through takePartList.
#pragma once

class IORXCoordinateList {
 public:
  virtual unsigned count() const = 0;
  virtual double getX(unsigned index) const = 0;
  virtual double getY(unsigned index) const = 0;
  // NaN for a vertex without Z.
  virtual double getZ(unsigned index) const = 0;
  virtual bool hasCoordinates() const = 0;
  virtual unsigned partGeometryType() const = 0;
  virtual void nextPart() = 0;
  // The current part's own list (a donut part: one entry per ring when
  // byRings is non-zero), the caller's until releasePartList.
  virtual IORXCoordinateList* takePartList(int byParts, int byRings) = 0;
  virtual void releasePartList(IORXCoordinateList* list) = 0;

 protected:
  virtual ~IORXCoordinateList() = default;
};
