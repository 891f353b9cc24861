#pragma once
// A linear constraint solver in the Cassowary style: an incremental simplex tableau kept in
// solved form, with required and weighted (non-required) constraints, equalities and
// inequalities, and edit constraints whose constants change through the dual simplex.
//
// Contracts:
// - add() of a weighted constraint always succeeds (its error terms absorb any conflict). A
//   required constraint that cannot hold together with the required ones already added returns
//   nullopt and leaves the system as it was, so earlier constraints always win.
// - A required equality added with Editable::no is folded into the tableau without a marker
//   column. That keeps chains of equalities (a stack of views) linear in size. Its constant
//   still changes in place: the solver keeps a history of its row operations (which rows were
//   added to which, scaled, moved) and replays it from the constraint's addition with only
//   that constant moved, which moves each row's constant as a marker column would. The history
//   is dropped when it grows past a few times the tableau; setConstant() then returns false
//   for folded equalities (as for a redundant one with no row) and the caller rebuilds.
//   Weighted constraints, inequalities and Editable::yes equalities keep a marker.
// - setConstant() returning false for an editable constraint means the required constraints can
//   no longer all hold: the solver is then inconsistent (isConsistent() == false) and the caller
//   must rebuild it from its constraints.
// - Variables whose value may have changed are collected until takeChanged(), so that callers
//   read only what an edit touched.
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui {

class Solver {
 public:
  using Variable = uint32_t;
  using ConstraintId = uint32_t;
  enum class Relation { lessOrEqual, equal, greaterOrEqual };
  enum class Editable { no, yes };
  struct Term {
    Variable variable;
    double coefficient;
  };
  // sum(coefficient * variable) + constant
  struct Expression {
    std::vector<Term> terms;
    double constant = 0;
  };
  static constexpr double kRequired = std::numeric_limits<double>::infinity();

  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  Variable addVariable();

  // Adds `expression relation 0` with `strength` (kRequired, or a positive weight).
  std::optional<ConstraintId> add(const Expression& expression, Relation relation, double strength,
                                  Editable editable = Editable::no);
  // Adds the editable constraint variable == value.
  std::optional<ConstraintId> addEdit(Variable variable, double value, double strength);

  // Sets the expression constant of an added constraint (see the contracts above).
  bool setConstant(ConstraintId id, double constant);
  bool suggestValue(ConstraintId edit, double value) { return setConstant(edit, -value); }
  bool isEditable(ConstraintId id) const;
  bool isConsistent() const { return consistent_; }

  double value(Variable variable) const {
    if (variable >= rowOf_.size() || rowOf_[variable] < 0) return 0;
    return rows_[static_cast<size_t>(rowOf_[variable])].constant;
  }
  // How far a weighted constraint is from holding (its error terms' values; 0 when it holds).
  double unmetBy(ConstraintId id) const;
  // Whether the variable's value could change without making the solution worse: it is
  // parametric, or its row holds a parametric external variable or a restricted symbol that the
  // objective does not weigh (an inequality's slack with room). Such a variable needs a
  // preference (a stay) to have a definite value.
  bool canMoveFreely(Variable variable) const;
  // Counts the changes to the tableau's rows other than their constants (rows added, removed,
  // pivoted): while it stays, canMoveFreely() gives the same answers.
  uint64_t shapeVersion() const { return shapeVersion_; }
  // Appends the variables whose value may have changed since the last call, and forgets them.
  void takeChanged(std::vector<Variable>& out);

  // Drops every variable and constraint (keeps the allocated memory).
  void clear();

  size_t rowCount() const { return rows_.size() - freeRows_.size(); }
  std::string dump() const;

 private:
  enum class Kind : uint8_t { external, slack, error, dummy };
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  struct Cell {
    uint32_t symbol;
    double coefficient;
  };
  // basic = constant + sum(cells)
  struct Row {
    uint32_t basic = kNone;
    double constant = 0;
    std::vector<Cell> cells;
  };
  struct Record {
    size_t historyStart = kNone;  // folded equalities: where the history starts adding it
    uint32_t marker = kNone;
    double markerSign = 0;
    uint32_t other = kNone;
    double otherSign = 0;
    double constant = 0;
  };

  uint32_t newSymbol(Kind kind);
  bool isRestricted(uint32_t symbol) const;
  static double coefficientIn(const std::vector<Cell>& cells, uint32_t symbol);
  static void addCell(std::vector<Cell>& cells, uint32_t symbol, double coefficient);
  // Removes the symbol's cell (order not kept); its coefficient, or 0 when there was none.
  static double removeCell(std::vector<Cell>& cells, uint32_t symbol);
  void addRow(Row& into, const Row& row, double factor);
  void addCells(std::vector<Cell>& into, const std::vector<Cell>& cells, double factor, uint32_t slot);
  void solveFor(Row& row, uint32_t symbol, uint32_t slot);
  // One row operation, for replaying folded constants: rows by slot, "loose" the row being added.
  struct Op {
    enum Kind : uint8_t { start, addToLoose, scaleLoose, install, take, scale, axpy } kind;
    uint32_t target;  // slot (start: the constraint id)
    uint32_t source;  // slot
    double factor;
  };
  void note(Op::Kind kind, uint32_t target, uint32_t source, double factor);
  void moveFoldedConstant(const Record& changed, ConstraintId id, double delta);
  uint32_t install(Row&& row, uint32_t basic);
  Row takeRow(uint32_t slot);
  template <class F>
  void forEachRowWith(uint32_t symbol, F fn);  // fn(slot, coefficient)
  void substitute(uint32_t symbol, uint32_t slot);
  void pivot(uint32_t slot, uint32_t entering);
  void setObjective(uint32_t symbol, double coefficient);
  bool optimize();
  bool optimizeArtificial();
  uint32_t leavingSlot(uint32_t entering);
  bool dualOptimize();
  bool addWithArtificial(Row&& row);
  void eraseSymbol(uint32_t symbol);
  void markChanged(uint32_t symbol);
  void markInfeasible(const Row& row);

  std::vector<Kind> kinds_;
  std::vector<int32_t> rowOf_;                 // symbol -> row slot, -1 when parametric
  std::vector<std::vector<uint32_t>> column_;  // symbol -> slots that may hold it (checked on use)
  std::vector<double> objective_;              // symbol -> objective coefficient
  std::set<uint32_t> negative_;                // non-dummy symbols with a negative objective coefficient
  std::vector<uint8_t> isNegative_;
  std::vector<Row> rows_;
  std::vector<uint32_t> freeRows_;
  std::vector<uint32_t> stamp_;     // per slot, to visit each row once
  std::vector<uint32_t> position_;  // per symbol, 1 + its index in the row being added to (0: none)
  uint32_t tick_ = 0;
  std::vector<Record> records_;
  std::vector<Op> history_;
  bool recording_ = true;
  std::vector<double> delta_;     // per slot, while replaying
  std::vector<uint32_t> moved_;   // slots whose constants the replay moved
  std::vector<uint32_t> infeasible_;
  std::vector<Variable> changed_;
  std::vector<uint8_t> isChanged_;
  Row artificial_;
  bool artificialActive_ = false;
  bool consistent_ = true;
  uint64_t shapeVersion_ = 0;
};

}  // namespace ui
