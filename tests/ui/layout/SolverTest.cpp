/*
 * Checks an incremental linear constraint solver through its public calls, each test building its
 * own solver from variables, constraints and edits and then reading back values. An expression is
 * a sum of terms plus a constant, and its relation compares that sum with zero. Constraints added
 * at the required strength must hold exactly, while weighted ones give way to them and to heavier
 * weights. The first tests cover adding constraints and refusing conflicts. Later ones change a
 * solver in place, through an edit or a constraint's constant, and the last compares such changes
 * with solvers built from scratch.
 */
#include "ui/layout/Solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace ui {
namespace {

using Relation = Solver::Relation;
constexpr double kRequired = Solver::kRequired;

// x + constant (one variable, coefficient 1).
Solver::Expression plus(Solver::Variable x, double constant) { return {{{x, 1}}, constant}; }
// a - b + constant
Solver::Expression minus(Solver::Variable a, Solver::Variable b, double constant) {
  // The sum is compared with zero, so an offset goes in negated: minus(y, x, -5) with equal means
  // y - x - 5 == 0, or y == x + 5.
  return {{{a, 1}, {b, -1}}, constant};
}

TEST(SolverTest, RequiredEqualitiesChainThroughEachOther) {
  Solver s;
  auto x = s.addVariable(), y = s.addVariable();
  ASSERT_TRUE(s.add(plus(x, -10), Relation::equal, kRequired));  // x == 10
  ASSERT_TRUE(s.add(minus(y, x, -5), Relation::equal, kRequired));  // y == x + 5
  EXPECT_DOUBLE_EQ(s.value(x), 10);
  EXPECT_DOUBLE_EQ(s.value(y), 15);
}

TEST(SolverTest, InequalitiesBoundWeakerPreferences) {
  struct Case {
    Relation relation;
    double bound;
    double preferred;
    double expected;
  };
  // Each relation is tried with the preference on both sides of the bound, so a solver that
  // ignored the bound and one that stuck to it would both fail.
  const Case cases[] = {
      {Relation::greaterOrEqual, 10, 4, 10},  // x >= 10 beats a preference for 4
      {Relation::greaterOrEqual, 10, 40, 40},
      {Relation::lessOrEqual, 10, 40, 10},
      {Relation::lessOrEqual, 10, 4, 4},
  };
  for (const Case& c : cases) {
    Solver s;
    auto x = s.addVariable();
    ASSERT_TRUE(s.add(plus(x, -c.bound), c.relation, kRequired));
    ASSERT_TRUE(s.addEdit(x, c.preferred, 1));
    EXPECT_NEAR(s.value(x), c.expected, 1e-9) << "bound " << c.bound << " preferred " << c.preferred;
  }
}

// The weights settle the conflict outright instead of blending the wishes. Leaving 200 costs 1000
// per unit and wins back at most 11, so x stays there; a weighted average would give about 199.1.
// None of the adds may fail, because only required constraints can be refused.
TEST(SolverTest, StrongerWeightWins) {
  Solver s;
  auto x = s.addVariable();
  ASSERT_TRUE(s.add(plus(x, -100), Relation::equal, 10));
  ASSERT_TRUE(s.add(plus(x, -200), Relation::equal, 1000));
  ASSERT_TRUE(s.add(plus(x, -300), Relation::equal, 1));
  EXPECT_NEAR(s.value(x), 200, 1e-9);
}

TEST(SolverTest, ConflictingRequiredConstraintIsRejectedAndEarlierOnesKept) {
  Solver s;
  auto top = s.addVariable(), height = s.addVariable();
  // top == 20, top + height == 70, then height == 40 cannot hold.
  ASSERT_TRUE(s.add(plus(top, -20), Relation::equal, kRequired));
  // Makes height 50 through top, without naming it directly. The adds that follow are therefore
  // judged against a derived value: 40 and at least 60 are refused, 50 is accepted.
  ASSERT_TRUE(s.add({{{top, 1}, {height, 1}}, -70}, Relation::equal, kRequired));
  EXPECT_FALSE(s.add(plus(height, -40), Relation::equal, kRequired));
  EXPECT_FALSE(s.add(plus(height, -60), Relation::greaterOrEqual, kRequired));
  EXPECT_TRUE(s.add(plus(height, -50), Relation::equal, kRequired));  // redundant, consistent
  // A refused add must leave no trace: the solver still counts as consistent and keeps its values.
  // A failed suggestValue on a required edit differs, as it does make the solver inconsistent.
  EXPECT_TRUE(s.isConsistent());
  EXPECT_DOUBLE_EQ(s.value(top), 20);
  EXPECT_DOUBLE_EQ(s.value(height), 50);
}

TEST(SolverTest, ConflictThroughInequalitiesIsRejected) {
  Solver s;
  auto x = s.addVariable();
  // The edit comes first, so x starts at 5 and the bound has to push it up to 10. The refused
  // upper bound of 8 must then leave it at 10.
  ASSERT_TRUE(s.addEdit(x, 5, 1));
  ASSERT_TRUE(s.add(plus(x, -10), Relation::greaterOrEqual, kRequired));
  EXPECT_FALSE(s.add(plus(x, -8), Relation::lessOrEqual, kRequired));
  EXPECT_NEAR(s.value(x), 10, 1e-9);
}

TEST(SolverTest, SuggestValueMovesOnlyWhatDependsOnTheEdit) {
  Solver s;
  auto width = s.addVariable();
  ASSERT_TRUE(s.addEdit(width, 0, 1e-3));
  auto container = s.addVariable();
  auto pin = s.addEdit(container, 375, kRequired);
  ASSERT_TRUE(pin);
  auto other = s.addVariable();
  ASSERT_TRUE(s.add(plus(other, -7), Relation::equal, kRequired));
  ASSERT_TRUE(s.add(minus(width, container, 32), Relation::equal, kRequired));  // width == container - 32
  std::vector<Solver::Variable> changed;
  // Drains what the setup changed, so that the next call reports only the effects of the
  // suggestion. Without this, other could be listed because of its own creation.
  s.takeChanged(changed);

  ASSERT_TRUE(s.suggestValue(*pin, 414));
  // 414 - 32 = 382. The weak wish for a width of 0 has no say against the required equality.
  EXPECT_DOUBLE_EQ(s.value(width), 382);
  EXPECT_DOUBLE_EQ(s.value(other), 7);
  // Entries from the first call must not be able to satisfy the search for width below.
  changed.clear();
  s.takeChanged(changed);
  EXPECT_NE(std::find(changed.begin(), changed.end(), width), changed.end());
  EXPECT_EQ(std::find(changed.begin(), changed.end(), other), changed.end());
}

TEST(SolverTest, WeakEditFollowsSuggestionsWithinInequalities) {
  Solver s;
  auto x = s.addVariable();
  auto edit = s.addEdit(x, 0, 1);
  ASSERT_TRUE(edit);
  ASSERT_TRUE(s.add(plus(x, -100), Relation::lessOrEqual, kRequired));
  ASSERT_TRUE(s.add(plus(x, 0), Relation::greaterOrEqual, kRequired));
  // One edit is moved inside the range, above it, below it and inside again, giving 50, 100, 0 and
  // 99. The last value shows that x comes away from a bound it was resting on.
  for (double suggested : {50.0, 150.0, -20.0, 99.0}) {
    ASSERT_TRUE(s.suggestValue(*edit, suggested));
    EXPECT_NEAR(s.value(x), std::clamp(suggested, 0.0, 100.0), 1e-9) << suggested;
  }
}

TEST(SolverTest, RequiredEditThatBreaksRequiredConstraintsMakesTheSolverInconsistent) {
  Solver s;
  auto container = s.addVariable(), child = s.addVariable();
  auto pin = s.addEdit(container, 500, kRequired);
  ASSERT_TRUE(pin);
  ASSERT_TRUE(s.add(minus(child, container, 32), Relation::equal, kRequired));
  ASSERT_TRUE(s.add(plus(child, -400), Relation::greaterOrEqual, kRequired));
  EXPECT_TRUE(s.suggestValue(*pin, 600));
  EXPECT_DOUBLE_EQ(s.value(child), 568);
  // A container of 375 would make child 343, below its minimum of 400. Both constraints and the
  // edit are required, so nothing can give way and the call reports failure.
  EXPECT_FALSE(s.suggestValue(*pin, 375));
  EXPECT_FALSE(s.isConsistent());
  // Clearing is what brings an inconsistent solver back to a usable state here.
  s.clear();
  EXPECT_TRUE(s.isConsistent());
}

TEST(SolverTest, ConstantsOfFoldedEqualitiesAndWeightedOnesChangeInPlace) {
  Solver s;
  auto x = s.addVariable(), y = s.addVariable(), z = s.addVariable();
  auto folded = s.add(plus(x, -10), Relation::equal, kRequired);
  auto weighted = s.add(plus(y, -10), Relation::equal, 5);
  auto bound = s.add(plus(y, -50), Relation::lessOrEqual, kRequired);
  ASSERT_TRUE(s.add(minus(z, x, -1), Relation::equal, kRequired));  // z == x + 1
  ASSERT_TRUE(folded && weighted && bound);
  EXPECT_TRUE(s.isEditable(*folded));
  // The new value replaces the expression's constant, so it carries the same sign as in add: -20
  // means x == 20. z has to follow to 21 although its own constraint is untouched.
  EXPECT_TRUE(s.setConstant(*folded, -20));
  EXPECT_TRUE(s.isConsistent());
  EXPECT_DOUBLE_EQ(s.value(x), 20);
  EXPECT_DOUBLE_EQ(s.value(z), 21);
  EXPECT_TRUE(s.setConstant(*weighted, -30));
  EXPECT_NEAR(s.value(y), 30, 1e-9);
  EXPECT_TRUE(s.setConstant(*weighted, -80));  // beyond the bound: the weighted one gives way
  EXPECT_NEAR(s.value(y), 50, 1e-9);
  // Nothing is set again on the weighted equality. Its wish for 80 is still in force, so raising
  // the limit from 50 to 70 lets y rise to 70.
  EXPECT_TRUE(s.setConstant(*bound, -70));
  EXPECT_NEAR(s.value(y), 70, 1e-9);
}

TEST(SolverTest, RedundantRowTiedToAnEditGuardsIt) {
  // h == H - 30 and y + h == H - 10 with y == 20: consistent at any H, so the edit is free;
  // adding h == 40 then pins H, and a different H no longer holds.
  Solver s;
  auto H = s.addVariable(), y = s.addVariable(), h = s.addVariable();
  auto pin = s.addEdit(H, 70, kRequired);
  ASSERT_TRUE(s.add(plus(y, -20), Relation::equal, kRequired));
  ASSERT_TRUE(s.add({{{h, 1}, {H, -1}}, 30}, Relation::equal, kRequired));
  // With y == 20 this reduces to h == H - 30, the same as the row above it, so it must be accepted
  // and must not stop H from moving to 90.
  ASSERT_TRUE(s.add({{{y, 1}, {h, 1}, {H, -1}}, 10}, Relation::equal, kRequired));
  EXPECT_TRUE(s.suggestValue(*pin, 90));
  EXPECT_DOUBLE_EQ(s.value(h), 60);
  ASSERT_TRUE(s.add(plus(h, -60), Relation::equal, kRequired));  // holds only while H == 90
  // H == 100 would need h == 70, but h is now fixed at 60.
  EXPECT_FALSE(s.suggestValue(*pin, 100));
}

TEST(SolverTest, LongChainStaysLinear) {
  // A stack of 2000 items: each top is the previous bottom + 8, each height 44. Rows must not
  // fill in (each row keeps a few cells), so the tableau's dump grows linearly.
  Solver s;
  constexpr int n = 2000;
  std::vector<Solver::Variable> top(n), height(n);
  for (int i = 0; i < n; ++i) {
    top[i] = s.addVariable();
    height[i] = s.addVariable();
    ASSERT_TRUE(s.addEdit(top[i], 0, 1e-3));
    ASSERT_TRUE(s.addEdit(height[i], 0, 1e-3));
    if (i == 0) {
      ASSERT_TRUE(s.add(plus(top[0], -8), Relation::equal, kRequired));
    } else {
      ASSERT_TRUE(s.add({{{top[i], 1}, {top[i - 1], -1}, {height[i - 1], -1}}, -8}, Relation::equal, kRequired));
    }
    ASSERT_TRUE(s.add(plus(height[i], -44), Relation::equal, kRequired));
  }
  // Each item adds 8 + 44 = 52 to the first top of 8, so the last of 2000 is at 103956. The weak
  // wishes for 0 on every top and height must not shift it.
  EXPECT_DOUBLE_EQ(s.value(top[n - 1]), 8 + 52.0 * (n - 1));
  // Four adds are made per item, two edits and two equalities, which allows at most one row for
  // each.
  EXPECT_LE(s.rowCount(), size_t{4} * n);
  // The limit is 400,000 characters. Rows that gathered cells from all earlier items would make
  // the dump grow with the square of n and pass it.
  EXPECT_LT(s.dump().size(), size_t{200} * n);
}

TEST(SolverTest, RedundantEqualityWhoseConstantChangesIsLeftToTheCaller) {
  Solver s;
  auto x = s.addVariable();
  ASSERT_TRUE(s.add(plus(x, -10), Relation::equal, kRequired));
  // A redundant constraint still yields an id. Setting its present constant succeeds; a different
  // one is refused and x keeps its value.
  auto again = s.add(plus(x, -10), Relation::equal, kRequired);  // implied: no row of its own
  ASSERT_TRUE(again);
  EXPECT_TRUE(s.setConstant(*again, -10));
  EXPECT_FALSE(s.setConstant(*again, -11));
  EXPECT_DOUBLE_EQ(s.value(x), 10);
}

// Random layouts of required chains (each variable a sum of earlier ones plus a constant),
// required bounds and weighted wishes with distinct weights (one optimum): changing the constant
// of a required equality in place gives what a solver built with the new constant gives.
TEST(SolverTest, ChangingAFoldedConstantInPlaceMatchesAFreshSolve) {
  struct Spec {
    Solver::Expression expression;
    Relation relation;
    double strength;
  };
  // The fixed seed makes a failing round repeatable with the same standard library. The
  // distribution's algorithm is left to the implementation, so another library may produce other
  // layouts.
  std::mt19937 random(7);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 60; ++round) {
    const int count = uniform(3, 14);
    std::vector<Spec> specs;
    for (int v = 0; v < count; ++v) {
      // Variables are numbered as the solver numbers them (0, 1, ...).
      const auto var = static_cast<Solver::Variable>(v);
      const int kind = uniform(0, 3);
      // The first variable has no earlier one to refer to, and uniform(0, v - 1) would be an empty
      // range for it.
      if (v > 0 && kind <= 1) {
        Solver::Expression e{{{var, 1}}, static_cast<double>(uniform(-50, 50))};
        for (int k = uniform(1, 2); k > 0; --k) {
          // Both draws may pick the same earlier variable, so an expression can name it in two
          // terms, whose coefficients then add up.
          e.terms.push_back({static_cast<Solver::Variable>(uniform(0, v - 1)), uniform(0, 1) ? -1.0 : -0.5});
        }
        specs.push_back({e, Relation::equal, kRequired});
      } else if (kind == 2) {
        specs.push_back({plus(var, -uniform(0, 40)), Relation::greaterOrEqual, kRequired});
      }
      specs.push_back({plus(var, -uniform(-100, 100)), Relation::equal, 1 + uniform(0, 100000) / 7.0});
      if (uniform(0, 2) == 0) specs.push_back({plus(var, -uniform(-100, 100)), Relation::lessOrEqual, 1 + v * 3.1});
    }
    auto build = [&](Solver& s, std::vector<std::optional<Solver::ConstraintId>>& ids) {
      for (int v = 0; v < count; ++v) s.addVariable();
      // A refused constraint is stored as nullopt instead of being skipped, which keeps ids[i]
      // paired with specs[i]. The choice of a constraint to change relies on that pairing.
      for (const Spec& spec : specs) ids.push_back(s.add(spec.expression, spec.relation, spec.strength));
    };
    Solver edited;
    std::vector<std::optional<Solver::ConstraintId>> ids;
    build(edited, ids);
    for (int change = 0; change < 4; ++change) {
      std::vector<size_t> folded;
      for (size_t i = 0; i < specs.size(); ++i) {
        if (ids[i] && specs[i].relation == Relation::equal && specs[i].strength == kRequired) folded.push_back(i);
      }
      if (folded.empty()) break;
      const size_t which = folded[static_cast<size_t>(uniform(0, static_cast<int>(folded.size()) - 1))];
      // The change is written to the specs as well, so up to four changes accumulate and each
      // fresh solver is built with all of them.
      specs[which].expression.constant += uniform(-30, 30);
      ASSERT_TRUE(edited.isEditable(*ids[which]));
      const bool held = edited.setConstant(*ids[which], specs[which].expression.constant);
      Solver fresh;
      std::vector<std::optional<Solver::ConstraintId>> freshIds;
      build(fresh, freshIds);
      if (!held) {
        // The required ones no longer hold together: a fresh solve drops one of them.
        EXPECT_FALSE(edited.isConsistent());
        EXPECT_NE(std::count(freshIds.begin(), freshIds.end(), std::nullopt),
                  std::count(ids.begin(), ids.end(), std::nullopt));
        break;
      }
      // Values are comparable only if both solvers hold equally many constraints, so this stops
      // the test before a mismatch shows up as confusing differences in values.
      ASSERT_EQ(std::count(freshIds.begin(), freshIds.end(), std::nullopt),
                std::count(ids.begin(), ids.end(), std::nullopt));
      for (int v = 0; v < count; ++v) {
        const auto var = static_cast<Solver::Variable>(v);
        EXPECT_NEAR(edited.value(var), fresh.value(var), 1e-6) << "round " << round << " change " << change << " v" << v
                                                                << "\n" << edited.dump() << fresh.dump();
      }
    }
  }
}

}  // namespace
}  // namespace ui
