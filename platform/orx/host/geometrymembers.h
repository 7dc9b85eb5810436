// The members an aggregate, a multi-surface or a solid owns, in order, and
// the iterators such a geometry hands out over them.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "orx/host/geometrycore.h"

namespace orxhost {

// Owned members in order; the answers a geometry gives from all of them.
template <class T>
class MemberList {
public:
    MemberList() = default;
    MemberList(const MemberList& other) : members_(cloneMembers(other.members_)) {}

    unsigned size() const { return static_cast<unsigned>(members_.size()); }
    bool empty() const { return members_.empty(); }
    T* at(unsigned index) const { return index < members_.size() ? members_[index].get() : nullptr; }
    auto begin() const { return members_.begin(); }
    auto end() const { return members_.end(); }

    // Takes the geometry when no owner holds it and it is of the member
    // kind; 1 (and the geometry stays the caller's) when not.
    int append(IORXGeometry* geometry, int kind)
    {
        const GeometryObject* object = hostObject(geometry);
        if (!geometry || (object && object->owned()) || !geometry->castTo(kind))
            return 1;
        T* member = dynamic_cast<T*>(geometry);
        if (!member)
            return 1;
        members_.emplace_back(member);
        return 0;
    }
    // Takes a member the caller has checked.
    void push(T* member) { members_.emplace_back(member); }
    // Puts a new member in place and gives the old one to the caller.
    T* replace(unsigned index, T* member)
    {
        if (index >= members_.size())
            return nullptr;
        T* old = members_[index].release();
        members_[index].reset(member);
        return old;
    }
    T* removeLast()
    {
        if (members_.empty())
            return nullptr;
        T* member = members_.back().release();
        members_.pop_back();
        return member;
    }
    // Gives every member to the caller, in order.
    std::vector<T*> releaseAll()
    {
        std::vector<T*> all;
        for (auto& m : members_)
            all.push_back(m.release());
        members_.clear();
        return all;
    }
    void clear() { members_.clear(); }
    // Ends the members the predicate picks.
    template <class Pred>
    void removeIf(Pred pred)
    {
        std::erase_if(members_, [&](const Member<T>& m) { return pred(*m); });
    }

    bool forEach(IORXAction<T>& action) const
    {
        for (const auto& m : members_)
            if (action.apply(*m))
                return true;
        return false;
    }
    // The same for members that all answer castTo(kind) as a U.
    template <class U>
    bool forEachAs(int kind, IORXAction<U>& action) const
    {
        for (const auto& m : members_)
            if (action.apply(*static_cast<U*>(m->castTo(kind))))
                return true;
        return false;
    }
    int dimension() const
    {
        return std::any_of(members_.begin(), members_.end(),
                           [](const auto& m) { return m->getDimension() == 3; })
                   ? 3
                   : 2;
    }
    bool hasMeasures() const
    {
        return std::any_of(members_.begin(), members_.end(), [](const auto& m) { return m->hasMeasures(); });
    }
    bool hasVertexValues(const char* name) const
    {
        return std::any_of(members_.begin(), members_.end(),
                           [name](const auto& m) { return m->hasVertexValues(name); });
    }
    void reverse()
    {
        std::reverse(members_.begin(), members_.end());
        for (auto& m : members_)
            m->reverse();
    }
    void editVertices(const VertexEdit& edit)
    {
        for (auto& m : members_)
            (void)editGeometryVertices(*m, edit);  // members of other makers stay as they are
    }
    Box box() const
    {
        Box b;
        for (const auto& m : members_)
            b.add(boxOf(*m));
        return b;
    }

private:
    std::vector<Member<T>> members_;
};

// Walks the members of a list as they are at each step.
template <class T>
class MemberIterator final : public IORXPartIterator {
public:
    explicit MemberIterator(const MemberList<T>& members) : members_(members) {}
    ~MemberIterator() override = default;
    IORXGeometry* next() override { return position_ < members_.size() ? members_.at(position_++) : nullptr; }
    void reset() override { position_ = 0; }

private:
    const MemberList<T>& members_;
    unsigned position_ = 0;
};

// The iterators a geometry hands out: each ends when the caller gives it
// back, or with the geometry.  A copy of the geometry starts with none.
template <class Iterator>
class IteratorList {
public:
    IteratorList() = default;
    IteratorList(const IteratorList&) {}
    IteratorList& operator=(const IteratorList&) = delete;

    template <class... Args>
    Iterator* make(Args&&... args)
    {
        iterators_.push_back(std::make_unique<Iterator>(std::forward<Args>(args)...));
        return iterators_.back().get();
    }
    // Ends an iterator of this list; any other pointer is left alone.
    template <class Base>
    void end(const Base* iterator)
    {
        auto found = std::find_if(iterators_.begin(), iterators_.end(), [iterator](const auto& p) {
            return static_cast<const Base*>(p.get()) == iterator;
        });
        if (found != iterators_.end())
            iterators_.erase(found);
    }

private:
    std::vector<std::unique_ptr<Iterator>> iterators_;
};

}  // namespace orxhost
