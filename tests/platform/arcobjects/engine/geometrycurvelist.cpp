// The curves of a part keep no record for straight segments: whatever is
// done to a list, it must give back what a plain vector of curves would,
// a curve value for value, bit for bit, and a line as a line.
#include "arcobjects/engine/geometry/shapemodel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using aoengine::geom::Curve;
using aoengine::geom::CurveKind;
using aoengine::geom::CurveList;

namespace {

// Comparing doubles with == would take -0.0 for 0.0 and call a NaN different from itself.
// Comparing the raw 64 bits avoids both.
uint64_t bits(double d)
{
    return std::bit_cast<uint64_t>(d);
}

// Compares the members one by one. A value added to Curve has to be added here and in oddRecords,
// or its loss in the list would go unnoticed.
bool sameBits(const Curve& a, const Curve& b)
{
    return a.kind == b.kind && a.isLine == b.isLine && a.descReserved == b.descReserved &&
           a.descFlags == b.descFlags && bits(a.cx) == bits(b.cx) && bits(a.cy) == bits(b.cy) &&
           bits(a.semiMajor) == bits(b.semiMajor) && bits(a.ratio) == bits(b.ratio) &&
           bits(a.rotation) == bits(b.rotation) && bits(a.fromAngle) == bits(b.fromAngle) &&
           bits(a.centralAngle) == bits(b.centralAngle) && bits(a.interiorX) == bits(b.interiorX) &&
           bits(a.interiorY) == bits(b.interiorY) && bits(a.c1x) == bits(b.c1x) &&
           bits(a.c1y) == bits(b.c1y) && bits(a.c2x) == bits(b.c2x) && bits(a.c2y) == bits(b.c2y);
}

// A curve bit for bit; a line as a line (nothing reads the rest of a
// line's record, and lines compare equal whatever it holds).
bool givesBack(const Curve& got, const Curve& given)
{
    // The expected curve decides which rule applies, so a curve that comes back as a line fails
    // the bitwise comparison, and a line that comes back as a curve fails on its kind.
    if (given.kind == CurveKind::Line)
        return got.kind == CurveKind::Line && aoengine::geom::sameCurve(got, given);
    return sameBits(got, given);
}

// Checks a list against the vector that went through the same steps. The size is asserted first
// because the loop indexes the vector by position. That assertion only leaves this helper, so a
// caller that must stop has to ask for the failure itself.
void expectSame(const CurveList& list, const std::vector<Curve>& model, const std::string& step)
{
    SCOPED_TRACE(step);
    ASSERT_EQ(list.size(), model.size());
    bool curved = false;
    std::size_t i = 0;
    // Each position is read twice, by iterator and by index, since the two may find a curve's
    // record in different ways.
    for (const Curve& c : list) {
        EXPECT_TRUE(givesBack(c, model[i])) << "curve " << i;
        EXPECT_TRUE(givesBack(list[i], model[i])) << "curve " << i;
        curved = curved || model[i].kind != CurveKind::Line;
        ++i;
    }
    EXPECT_EQ(i, model.size());
    // The flag must match a count from scratch, so it has to turn false again once the last curve
    // is replaced or removed.
    EXPECT_EQ(list.hasCurves(), curved);
}

// Records that differ from a plain one in one value, on a curve of `kind`
// (and, for "kind", of the next kind): a curve's must be kept as they are,
// a negative zero and a NaN of another payload included.
std::vector<std::pair<std::string, Curve>> oddRecords(CurveKind kind)
{
    // A quiet NaN whose lowest payload bit is set. Negating it below for c2y flips the sign bit as
    // well, giving a second distinct pattern.
    const double otherNaN = std::bit_cast<double>(uint64_t{0x7FF8000000000001});
    // One change for each member that sameBits compares. The "kind" entry turns a Bezier into an
    // elliptic arc and anything else into a Bezier, so even the records made for Line include one
    // real curve.
    std::vector<std::pair<std::string, std::function<void(Curve&)>>> changes = {
        {"kind",
         [](Curve& c) { c.kind = c.kind == CurveKind::Bezier ? CurveKind::EllipticArc : CurveKind::Bezier; }},
        {"cx", [](Curve& c) { c.cx = 1.0; }},
        {"cy", [&](Curve& c) { c.cy = otherNaN; }},
        {"semiMajor", [](Curve& c) { c.semiMajor = -0.0; }},
        {"ratio", [](Curve& c) { c.ratio = 0.5; }},
        {"rotation", [](Curve& c) { c.rotation = 0.25; }},
        {"fromAngle", [](Curve& c) { c.fromAngle = -0.0; }},
        {"centralAngle", [](Curve& c) { c.centralAngle = 1.0; }},
        {"isLine", [](Curve& c) { c.isLine = true; }},
        {"descReserved", [](Curve& c) { c.descReserved = 3; }},
        {"descFlags", [](Curve& c) { c.descFlags = 1; }},
        {"interiorX", [](Curve& c) { c.interiorX = 2.0; }},
        {"interiorY", [](Curve& c) { c.interiorY = 2.0; }},
        {"c1x", [](Curve& c) { c.c1x = 0.0; }},
        {"c1y", [](Curve& c) { c.c1y = 0.0; }},
        {"c2x", [](Curve& c) { c.c2x = 0.0; }},
        {"c2y", [&](Curve& c) { c.c2y = -otherNaN; }},
    };
    std::vector<std::pair<std::string, Curve>> out;
    for (auto& [name, change] : changes) {
        // Each record starts from a fresh default curve, so exactly one change shows. The kind
        // goes in first because the "kind" change reads it.
        Curve c;
        c.kind = kind;
        change(c);
        out.emplace_back(name, c);
    }
    return out;
}

TEST(CurveList, KeepsEveryValueOfACurveAndALineAsALine)
{
    for (CurveKind kind :
         {CurveKind::Line, CurveKind::CircularArc, CurveKind::EllipticArc, CurveKind::Bezier}) {
        for (const auto& [name, odd] : oddRecords(kind)) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " " + name);
            CurveList list;
            std::vector<Curve> model;
            // Straight segments come before and after the odd record, so its position in the list
            // differs from its place among the kept records.
            for (int i = 0; i < 3; ++i) {
                list.push_back(Curve{});
                model.push_back(Curve{});
            }
            list.push_back(odd);
            model.push_back(odd);
            list.push_back(Curve{});
            model.push_back(Curve{});
            expectSame(list, model, "appended");
            // Writing L for a line and C for the odd record, LLLCL becomes LCLCL and then LCLLL.
            // This adds a record in front of an existing one and then drops the later one.
            list.set(1, odd);
            model[1] = odd;
            list.set(3, Curve{});
            model[3] = Curve{};
            expectSame(list, model, "set");
            // Inserting at the front gives CLCLLL: the curve at 1 has to move to 2 together with
            // its record.
            list.insert(0, odd);
            model.insert(model.begin(), odd);
            expectSame(list, model, "inserted");
        }
    }
}

TEST(CurveList, GivesBackWhatAVectorOfCurvesWould)
{
    // Three kinds with 17 records each make 51. Elliptic arcs have no round of their own but come
    // in through the "kind" record of Bezier.
    std::vector<std::pair<std::string, Curve>> odd;
    for (CurveKind kind : {CurveKind::Line, CurveKind::CircularArc, CurveKind::Bezier}) {
        const auto records = oddRecords(kind);
        odd.insert(odd.end(), records.begin(), records.end());
    }
    // A fixed seed makes the sequence the same on each run, so the run and step in a failure
    // message can be reached again.
    std::mt19937 random(7);
    for (int run = 0; run < 200; ++run) {
        CurveList list;
        std::vector<Curve> model;
        for (int step = 0; step < 30; ++step) {
            // Mostly plain lines, now and then a curve.
            const Curve c = random() % 5 == 0 ? odd[random() % odd.size()].second : Curve{};
            const std::size_t n = model.size();
            std::string what;
            switch (random() % 8) {
            case 0:
            case 1:
                what = "push_back";
                list.push_back(c);
                model.push_back(c);
                break;
            case 2:
                // There is nothing to replace in an empty list, and a remainder by zero must be
                // avoided. The step ends here without a comparison.
                if (n == 0)
                    continue;
                what = "set";
                {
                    const std::size_t at = random() % n;
                    list.set(at, c);
                    model[at] = c;
                }
                break;
            case 3:
                what = "insert";
                {
                    // The position may equal n, which inserts at the end.
                    const std::size_t at = random() % (n + 1);
                    list.insert(at, c);
                    model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), c);
                }
                break;
            case 4:
                what = "assign";
                {
                    // Zero to five copies; a count of zero empties the list.
                    const std::size_t count = random() % 6;
                    list.assign(count, c);
                    model.assign(count, c);
                }
                break;
            case 5:
                what = "assign a stretch of itself";
                {
                    // A half-open stretch. With n = 5 and first = 2 the remainder is by 4, so last
                    // falls in 2 to 5, and an empty stretch is possible. An empty list gives 0 and
                    // 0 without dividing by zero.
                    const std::size_t first = n == 0 ? 0 : random() % n;
                    const std::size_t last = first + (n == first ? 0 : random() % (n - first + 1));
                    // The list is source and target at once, so the stretch must not be
                    // overwritten before it has been read.
                    list.assign(list, first, last);
                    model = std::vector<Curve>(model.begin() + static_cast<std::ptrdiff_t>(first),
                                               model.begin() + static_cast<std::ptrdiff_t>(last));
                }
                break;
            case 6:
                what = "changeEach";
                {
                    // Lines are changed too, in cx only. They stay lines, and lines are compared
                    // without regard to such values, so the list is free to lose that change. A
                    // curve must keep both.
                    const auto turn = [](Curve& curve) {
                        if (curve.kind != CurveKind::Line)
                            curve.rotation += 0.5;
                        curve.cx *= 2.0;
                    };
                    list.changeEach(turn);
                    for (Curve& curve : model)
                        turn(curve);
                }
                break;
            default:
                what = "copy";
                {
                    // The copy is gone at the end of the block, so the comparison below also shows
                    // that the list does not lean on the copy's storage.
                    const CurveList copy = list;
                    list = copy;
                }
                break;
            }
            expectSame(list, model,
                       "run " + std::to_string(run) + " step " + std::to_string(step) + " " + what);
            // A size mismatch has only ended the helper. Going on would pick positions from a
            // vector that no longer matches the list.
            if (HasFatalFailure())
                return;
        }
        // Clearing after a random history must leave no curve record behind, or hasCurves would
        // still report one.
        list.clear();
        model.clear();
        expectSame(list, model, "cleared");
    }
}

}  // namespace
