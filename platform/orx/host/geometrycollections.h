// The host's aggregates, texts and the null geometry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orx/host/geometrybase.h"
#include "orx/host/geometrymembers.h"

namespace orxhost {

// Members in order, with iterators that belong to the aggregate.  Kind is
// the castTo code of the aggregate's own interface.
template <class Interface, int Kind>
class AggregateBase : public GeometryBase<Interface> {
public:
    // Answers for its own kind and as any aggregate.
    void* castTo(int kind) override
    {
        // The general aggregate code is tested first, so one object answers both a caller that
        // knows only aggregates and one that asks for the exact kind. For Aggregate, whose Kind is
        // that same code, this branch gives the answer and castToOwn deals with the other codes.
        if (kind == kORXAggregate)
            return static_cast<IORXAggregate*>(this);
        return this->castToOwn(kind, Kind);
    }
    unsigned getTypeCode() const override { return kORXTypeAggregate; }
    int isCollectionCandidate() const override { return 1; }
    // Dimension, measures, values, box, reversal and edits go straight to parts_. The aggregate
    // keeps no second copy of these answers that a change of members could leave out of date.
    int getDimension() const override { return parts_.dimension(); }
    bool hasMeasures() const override { return parts_.hasMeasures(); }
    bool hasVertexValues(const char* name) const override { return parts_.hasVertexValues(name); }
    void reverse() override { parts_.reverse(); }
    Box box() const override { return parts_.box(); }
    void editVertices(const VertexEdit& edit) override { parts_.editVertices(edit); }

    unsigned partCount() const override { return parts_.size(); }
    // The part is lent and stays a member. To get one with its ownership, use removeLastPart,
    // replacePart or releaseParts.
    IORXGeometry* getPart(unsigned index) override { return parts_.at(index); }
    const IORXGeometry* getPart(unsigned index) const override { return parts_.at(index); }
    int appendPart(IORXGeometry* part) override;
    IORXGeometry* removeLastPart() override { return parts_.removeLast(); }
    // The iterator stays the aggregate's property, so a caller ends it through destroyPartIterator
    // and must drop it before the aggregate goes.
    IORXPartIterator* createPartIterator() override { return iterators_.make(parts_); }
    void destroyPartIterator(IORXPartIterator* iterator) override { iterators_.end(iterator); }
    bool forEachPart(IORXAction<IORXGeometry>& action) override { return parts_.forEach(action); }

    // Whether this aggregate takes such a member.
    virtual bool accepts(const IORXGeometry& part) const = 0;
    // Puts a new member in place and gives the old one to the caller.
    IORXGeometry* replacePart(unsigned index, IORXGeometry* part) { return parts_.replace(index, part); }
    // Gives every member to the caller, in order.
    std::vector<IORXGeometry*> releaseParts() { return parts_.releaseAll(); }

protected:
    AggregateBase() = default;

    // Keep this declaration order. Members are destroyed last to first, so the iterators go before
    // the list they were made from.
    MemberList<IORXGeometry> parts_;
    IteratorList<MemberIterator<IORXGeometry>> iterators_;
};

// The general aggregate and the three typed ones below share the whole base; they differ in the
// visitor call, the clone and the test in accepts.
class Aggregate final : public AggregateBase<IORXAggregate, kORXAggregate> {
public:
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitAggregate(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitAggregate(*this);
    }
    IORXGeometry* clone() const override { return new Aggregate(*this); }
    // Refuses a part that answers the kORXNull cast and takes the rest, whatever their kinds.
    bool accepts(const IORXGeometry& part) const override { return !part.castTo(kORXNull); }
};

class MultiPoint final : public AggregateBase<IORXMultiPoint, kORXMultiPoint> {
public:
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitMultiPoint(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitMultiPoint(*this);
    }
    IORXGeometry* clone() const override { return new MultiPoint(*this); }
    // The pointer turns into the answer: non-null means that the part can be seen as a point.
    bool accepts(const IORXGeometry& part) const override { return part.castTo(kORXPoint); }
};

class MultiCurve final : public AggregateBase<IORXMultiCurve, kORXMultiCurve> {
public:
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitMultiCurve(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitMultiCurve(*this);
    }
    IORXGeometry* clone() const override { return new MultiCurve(*this); }
    // Asks for the curve interface, not for a concrete class, so lines, arcs and whole paths pass
    // alike: Line, Arc and Path each answer kORXCurve.
    bool accepts(const IORXGeometry& part) const override { return part.castTo(kORXCurve); }
    // Uses the same cast code as accepts, so a member that passed accepts has the interface the
    // action is given.
    bool forEachCurve(IORXAction<IORXCurve>& action) override { return parts_.forEachAs(kORXCurve, action); }
};

class MultiArea final : public AggregateBase<IORXMultiArea, kORXMultiArea> {
public:
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitMultiArea(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitMultiArea(*this);
    }
    IORXGeometry* clone() const override { return new MultiArea(*this); }
    bool accepts(const IORXGeometry& part) const override { return part.castTo(kORXArea); }
    // The code here must stay the one accepts tests, or members would be asked for an interface
    // they were not checked for.
    bool forEachArea(IORXAction<IORXArea>& action) override { return parts_.forEachAs(kORXArea, action); }
};

// A string placed at a location geometry that it owns. Dimension, box and vertex edits come from
// the location, which is dereferenced without a test, so a Text must have a non-null location
// throughout its life.
class Text final : public GeometryBase<IORXText> {
public:
    // Takes the location.
    Text(IORXGeometry* location, std::u16string text, double size, double rotation);
    // Has to be written out: Member cannot be copied, so the implicit copy constructor would be
    // deleted and clone() would not compile.
    Text(const Text& other);

    void* castTo(int kind) override;
    // The same code as NullGeometry gives, so the type code cannot tell the two apart; castTo or a
    // visitor can.
    unsigned getTypeCode() const override { return kORXTypeNone; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitText(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override { return v.visitText(*this); }
    int getDimension() const override { return location_->getDimension(); }
    // Stays false even when the location carries measures.
    bool hasMeasures() const override { return false; }
    // A text has no direction to turn round, and the location keeps its own vertex order.
    void reverse() override {}
    IORXGeometry* clone() const override { return new Text(*this); }
    // Covers the location alone. Size, rotation and the length of the string do not widen it.
    Box box() const override { return boxOf(*location_); }
    void editVertices(const VertexEdit& edit) override
    {
        (void)editGeometryVertices(*location_, edit);  // a location of another maker stays as it is
    }

    std::string getText() const override;
    int getTextEncoded(const char* encoding, std::string& bytes) const override;
    int setTextString(const char* bytes, std::size_t length, const char* encoding) override;
    double getSize() const override { return size_; }
    int setSize(double size) override;
    double getRotation() const override { return rotation_; }
    int setRotation(double degrees) override;
    // Lent, not given: Member has marked a host location as owned, so destroy() from a borrower
    // does nothing to it.
    IORXGeometry* getLocation() override { return location_.get(); }
    const IORXGeometry* getLocation() const override { return location_.get(); }
    int setLocation(IORXGeometry* location) override;
    std::string getFontName() const override { return fontName_; }
    void setFontName(const std::string& name) override { fontName_ = name; }
    bool isBold() const override { return bold_; }
    void setBold(bool bold) override { bold_ = bold; }
    bool isItalic() const override { return italic_; }
    void setItalic(bool italic) override { italic_ = italic; }
    bool isUnderlined() const override { return underlined_; }
    void setUnderlined(bool underlined) override { underlined_ = underlined; }

private:
    // Ends the location together with the text, or when another one is put in its place.
    Member<IORXGeometry> location_;
    std::u16string text_;
    double size_ = 1.0;
    double rotation_ = 0.0;
    std::string fontName_;
    bool bold_ = false;
    bool italic_ = false;
    bool underlined_ = false;
};

// A geometry without coordinates: there is nothing to reverse or edit, and its box is empty.
class NullGeometry final : public GeometryBase<IORXGeometryKindD> {
public:
    void* castTo(int kind) override;
    unsigned getTypeCode() const override { return kORXTypeNone; }
    int acceptGeometryVisitor(IORXGeometryVisitor& v) override { return v.visitGeometryKindD(*this); }
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& v) const override
    {
        return v.visitGeometryKindD(*this);
    }
    // Two is also what a line, arc or path without a Z value answers.
    int getDimension() const override { return 2; }
    bool hasMeasures() const override { return false; }
    void reverse() override {}
    IORXGeometry* clone() const override { return new NullGeometry(*this); }
    // The default limits are NaN, so empty() holds: reportBox returns 1 for this box, and adding
    // it to another box changes nothing.
    Box box() const override { return Box{}; }
    void editVertices(const VertexEdit&) override {}
};

// UTF-8 text as UTF-16 (little-endian bytes); false for malformed input.
bool utf8ToUtf16(const std::string& utf8, std::u16string& out);

}  // namespace orxhost
