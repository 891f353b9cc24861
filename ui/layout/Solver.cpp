/*
 * Keeps a simplex tableau in which a basic symbol equals a constant plus parametric symbols that
 * count as zero, so a variable's value is read straight from its row's constant. A new constraint
 * becomes a row over parametric symbols, gets a basic symbol, is installed and substituted into
 * the other rows, and primal pivots then lower the weighted error. Changing a constant shifts row
 * constants only; dual pivots then repair restricted rows that went negative. Symbols index
 * parallel vectors, rows live in reusable slots, and row operations are logged so that an equality
 * without a marker can be moved later.
 */
#include "ui/layout/Solver.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace ui {

namespace {
// One tolerance decides both when a cancelled cell is dropped and when a constant counts as zero,
// so coefficients and objective weights smaller than this vanish from the tableau.
constexpr double kEpsilon = 1e-9;
bool nearZero(double value) { return std::fabs(value) < kEpsilon; }
}  // namespace

Solver::Solver() = default;
Solver::~Solver() = default;

// A symbol is an index into the vectors grown here, so they must grow together. It starts
// parametric and unweighted. Numbers are handed out in rising order and not reused before clear();
// the pivot rules break ties by them.
uint32_t Solver::newSymbol(Kind kind) {
  auto symbol = static_cast<uint32_t>(kinds_.size());
  kinds_.push_back(kind);
  rowOf_.push_back(-1);
  column_.emplace_back();
  objective_.push_back(0);
  isNegative_.push_back(0);
  isChanged_.push_back(0);
  return symbol;
}

Solver::Variable Solver::addVariable() { return newSymbol(Kind::external); }

bool Solver::isRestricted(uint32_t symbol) const {
  return kinds_[symbol] == Kind::slack || kinds_[symbol] == Kind::error;
}

double Solver::coefficientIn(const std::vector<Cell>& cells, uint32_t symbol) {
  for (const Cell& cell : cells) {
    if (cell.symbol == symbol) return cell.coefficient;
  }
  return 0;
}

// Keeps at most one cell per symbol and no near-zero cells, so a cell's presence means the symbol
// really matters to the row. Removal moves the last cell into the gap, so cell order carries no
// meaning.
void Solver::addCell(std::vector<Cell>& cells, uint32_t symbol, double coefficient) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].symbol != symbol) continue;
    cells[i].coefficient += coefficient;
    if (nearZero(cells[i].coefficient)) {
      cells[i] = cells.back();
      cells.pop_back();
    }
    return;
  }
  if (!nearZero(coefficient)) cells.push_back({symbol, coefficient});
}

double Solver::removeCell(std::vector<Cell>& cells, uint32_t symbol) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].symbol != symbol) continue;
    const double coefficient = cells[i].coefficient;
    cells[i] = cells.back();
    cells.pop_back();
    return coefficient;
  }
  return 0;
}

void Solver::addRow(Row& into, const Row& row, double factor) {
  // kNone because `into` is not an installed row: its symbols must not enter the column index.
  into.constant += factor * row.constant;
  addCells(into.cells, row.cells, factor, kNone);
}

// into += factor * cells, in time linear in both (small rows by a plain scan). `slot` is the
// row's slot when it is installed, for the column index of the cells it gains.
void Solver::addCells(std::vector<Cell>& into, const std::vector<Cell>& cells, double factor, uint32_t slot) {
  // Choosing by the product of the sizes avoids the scratch table for small rows: 8 by 8 cells
  // still scans, 8 by 9 does not.
  if (into.size() * cells.size() <= 64) {
    for (const Cell& cell : cells) {
      const size_t before = into.size();
      addCell(into, cell.symbol, factor * cell.coefficient);
      // Only a growing row has gained a symbol. When a cell cancels instead, its column entry is
      // left behind and forEachRowWith() drops it later.
      if (slot != kNone && into.size() > before) column_[cell.symbol].push_back(slot);
    }
    return;
  }
  if (position_.size() < kinds_.size()) position_.resize(kinds_.size(), 0);
  // Positions are stored plus one so that 0 can mean absent. The table must be all zeros between
  // calls, otherwise a later row would add into the wrong cell.
  for (size_t i = 0; i < into.size(); ++i) position_[into[i].symbol] = static_cast<uint32_t>(i + 1);
  for (const Cell& cell : cells) {
    const double coefficient = factor * cell.coefficient;
    if (uint32_t at = position_[cell.symbol]; at != 0) {
      into[at - 1].coefficient += coefficient;
    } else if (!nearZero(coefficient)) {
      into.push_back({cell.symbol, coefficient});
      position_[cell.symbol] = static_cast<uint32_t>(into.size());
      if (slot != kNone) column_[cell.symbol].push_back(slot);
    }
  }
  // Reset while cancelled cells are still in the row: erasing them first would leave their
  // positions set, and would also have shifted the indexes during the loop above.
  for (const Cell& cell : into) position_[cell.symbol] = 0;
  into.erase(std::remove_if(into.begin(), into.end(), [](const Cell& cell) { return nearZero(cell.coefficient); }),
             into.end());
}

// The row reads 0 = constant + cells; rewrite it as symbol = ... (the symbol's cell goes).
// `slot` is the row's slot, or kNone for the row being added.
void Solver::solveFor(Row& row, uint32_t symbol, uint32_t slot) {
  // The symbol must have a cell in the row, since its coefficient is the divisor. For 0 = 6 + 2x -
  // 3y solved for x, the factor is -0.5 and the row becomes x = -3 + 1.5y.
  const double coefficient = removeCell(row.cells, symbol);
  double factor = -1.0 / coefficient;
  row.constant *= factor;
  for (Cell& cell : row.cells) cell.coefficient *= factor;
  note(slot == kNone ? Op::scaleLoose : Op::scale, slot, 0, factor);
}

// Operations must be noted in the order they are applied, because the replay repeats them one by
// one. With no rows the limit is 8192 entries; once it is reached, recording stays off until
// clear().
void Solver::note(Op::Kind kind, uint32_t target, uint32_t source, double factor) {
  if (!recording_) return;
  if (history_.size() >= 8 * (rows_.size() + 1024)) {
    // Too long to replay cheaply: folded constants become fixed (the caller rebuilds).
    recording_ = false;
    history_.clear();
    history_.shrink_to_fit();
    return;
  }
  history_.push_back({kind, target, source, factor});
}

// Replays the history from the constraint's start with its constant moved by `delta` and the
// other constraints' constants held, which gives how much each row's constant moves (the
// tableau is linear in the constants while its basis stays).
void Solver::moveFoldedConstant(const Record& changed, ConstraintId id, double delta) {
  // Entries of delta_ are zero between calls, so only the slots reached by this replay need
  // handling at the end.
  delta_.resize(rows_.size(), 0);
  // A wrapped counter could equal an old stamp and make an unvisited slot look visited, hence the
  // full reset.
  if (++tick_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    tick_ = 1;
  }
  moved_.clear();
  auto touch = [&](uint32_t slot) {
    if (stamp_[slot] == tick_) return;
    stamp_[slot] = tick_;
    moved_.push_back(slot);
  };
  double loose = 0;
  // Take x - 10 = 0, added alone, and move its constant to -12. Delta is -2; the sign flip in
  // add() scales it to 2, solving for x scales it by 1, and install puts 2 in the slot, so x goes
  // from 10 to 12.
  for (size_t i = changed.historyStart; i < history_.size(); ++i) {
    const Op& op = history_[i];
    switch (op.kind) {
      // Each start op begins another loose row, so its delta is zero unless it is the constraint
      // being moved. A rejected constraint's id is given out again, but its ops lie before the
      // historyStart of the one that later holds the id.
      case Op::start: loose = op.target == id ? delta : 0; break;
      case Op::addToLoose: loose += op.factor * delta_[op.source]; break;
      case Op::scaleLoose: loose *= op.factor; break;
      case Op::install:
        delta_[op.target] = loose;
        touch(op.target);
        break;
      case Op::take:
        loose = delta_[op.target];
        delta_[op.target] = 0;
        break;
      case Op::scale: delta_[op.target] *= op.factor; break;
      case Op::axpy:
        if (delta_[op.source] != 0) {
          delta_[op.target] += op.factor * delta_[op.source];
          touch(op.target);
        }
        break;
    }
  }
  for (uint32_t slot : moved_) {
    const double move = delta_[slot];
    delta_[slot] = 0;
    Row& row = rows_[slot];
    if (move == 0 || row.basic == kNone) continue;
    row.constant += move;
    markChanged(row.basic);
    markInfeasible(row);
    // A dummy stands for zero, so a row with a dummy as its basic symbol can only hold while its
    // constant is zero.
    if (kinds_[row.basic] == Kind::dummy && !nearZero(row.constant)) consistent_ = false;
  }
}

uint32_t Solver::install(Row&& row, uint32_t basic) {
  uint32_t slot;
  if (!freeRows_.empty()) {
    slot = freeRows_.back();
    freeRows_.pop_back();
  } else {
    slot = static_cast<uint32_t>(rows_.size());
    rows_.emplace_back();
    // stamp_ needs one entry per slot; a reused slot already has one.
    stamp_.push_back(0);
  }
  rows_[slot] = std::move(row);
  rows_[slot].basic = basic;
  ++shapeVersion_;
  note(Op::install, slot, 0, 1);
  rowOf_[basic] = static_cast<int32_t>(slot);
  for (const Cell& cell : rows_[slot].cells) column_[cell.symbol].push_back(slot);
  markChanged(basic);
  return slot;
}

Solver::Row Solver::takeRow(uint32_t slot) {
  Row row = std::move(rows_[slot]);
  // The empty row's basic is kNone, which is what marks the slot as free to the loops over rows.
  // Column entries that still name the slot are weeded out on their next visit.
  rows_[slot] = Row{};
  ++shapeVersion_;
  note(Op::take, slot, 0, 1);
  rowOf_[row.basic] = -1;
  freeRows_.push_back(slot);
  markChanged(row.basic);
  return row;
}

// Calls fn(slot, coefficient) once for every row that holds `symbol`, dropping stale column
// entries (rows that lost the symbol, freed slots, duplicates) on the way. fn may change the
// rows but must not add `symbol` to one.
template <class F>
void Solver::forEachRowWith(uint32_t symbol, F fn) {
  // The tick is shared, so fn must not start another forEachRowWith(): a new tick would make rows
  // already visited look fresh.
  if (++tick_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    tick_ = 1;
  }
  // Valid entries are packed to the front while iterating. The final resize cuts the column to
  // them, and would also cut an entry that fn appended for this symbol.
  size_t kept = 0;
  const size_t count = column_[symbol].size();
  for (size_t i = 0; i < count; ++i) {
    uint32_t slot = column_[symbol][i];
    if (stamp_[slot] == tick_ || rows_[slot].basic == kNone) continue;
    double coefficient = coefficientIn(rows_[slot].cells, symbol);
    if (coefficient == 0) continue;
    stamp_[slot] = tick_;
    column_[symbol][kept++] = slot;
    fn(slot, coefficient);
  }
  column_[symbol].resize(kept);
}

void Solver::markChanged(uint32_t symbol) {
  if (kinds_[symbol] == Kind::external && !isChanged_[symbol]) {
    isChanged_[symbol] = 1;
    changed_.push_back(symbol);
  }
}

void Solver::markInfeasible(const Row& row) {
  // Queues the symbol rather than the slot, possibly several times; dualOptimize() checks again
  // when it takes one out. External variables may be negative and are not queued.
  if (isRestricted(row.basic) && row.constant < -kEpsilon) infeasible_.push_back(row.basic);
}

void Solver::setObjective(uint32_t symbol, double coefficient) {
  // Rounding residue is snapped to zero so that it cannot count as negative and trigger a
  // pointless pivot. Dummies stay out of negative_ because they must never enter the basis.
  if (nearZero(coefficient)) coefficient = 0;
  objective_[symbol] = coefficient;
  bool negative = coefficient < 0 && kinds_[symbol] != Kind::dummy;
  if (negative == static_cast<bool>(isNegative_[symbol])) return;
  isNegative_[symbol] = negative;
  if (negative) {
    negative_.insert(symbol);
  } else {
    negative_.erase(symbol);
  }
}

// `symbol` has just become basic in `slot`: replace it everywhere else by its row.
void Solver::substitute(uint32_t symbol, uint32_t slot) {
  forEachRowWith(symbol, [&](uint32_t other, double coefficient) {
    if (other == slot) return;
    const Row& definition = rows_[slot];
    Row& row = rows_[other];
    removeCell(row.cells, symbol);
    row.constant += coefficient * definition.constant;
    note(Op::axpy, other, slot, coefficient);
    addCells(row.cells, definition.cells, coefficient, other);
    markChanged(row.basic);
    markInfeasible(row);
  });
  // A basic symbol appears in no row's cells, so its column is now empty.
  column_[symbol].clear();

  const Row& definition = rows_[slot];
  // Objective weights are kept on parametric symbols only. With weight 5 on the symbol and symbol
  // = 3 + 2s, the weight moves to s as 10; the constant part is not stored.
  if (double coefficient = objective_[symbol]; coefficient != 0) {
    setObjective(symbol, 0);
    for (const Cell& cell : definition.cells) {
      setObjective(cell.symbol, objective_[cell.symbol] + coefficient * cell.coefficient);
    }
  }
  // During phase one the artificial objective is rewritten alongside the real one, so the real
  // weights are still correct when phase one ends.
  if (artificialActive_) {
    double coefficient = coefficientIn(artificial_.cells, symbol);
    if (coefficient != 0) {
      addCell(artificial_.cells, symbol, -coefficient);
      addRow(artificial_, definition, coefficient);
    }
  }
}

// The basic symbol of `slot` leaves, `entering` takes its place.
void Solver::pivot(uint32_t slot, uint32_t entering) {
  Row& row = rows_[slot];
  uint32_t leaving = row.basic;
  ++shapeVersion_;
  // Turns basic = constant + cells into 0 = constant + cells - basic. For s = 6 - 2x with x
  // entering, this gives 0 = 6 - 2x - s and then x = 3 - 0.5s.
  row.cells.push_back({leaving, -1.0});
  solveFor(row, entering, slot);
  row.basic = entering;
  rowOf_[leaving] = -1;
  rowOf_[entering] = static_cast<int32_t>(slot);
  column_[leaving].push_back(slot);
  markChanged(leaving);
  markChanged(entering);
  substitute(entering, slot);
}

// Ratio test: the restricted row that bounds `entering` first (lowest symbol on ties, which
// with the lowest entering symbol is Bland's rule and rules out cycling).
uint32_t Solver::leavingSlot(uint32_t entering) {
  uint32_t best = kNone;
  uint32_t bestBasic = kNone;
  double bestRatio = std::numeric_limits<double>::infinity();
  forEachRowWith(entering, [&](uint32_t slot, double coefficient) {
    const Row& row = rows_[slot];
    // Only restricted symbols must stay non-negative, and only a negative coefficient makes one
    // shrink as `entering` grows. In s = 6 - 2x the ratio is -6 / -2 = 3, the largest x that s
    // allows.
    if (!isRestricted(row.basic) || coefficient >= 0) return;
    double ratio = -row.constant / coefficient;
    if (ratio < bestRatio - kEpsilon || (ratio <= bestRatio + kEpsilon && row.basic < bestBasic)) {
      best = slot;
      bestBasic = row.basic;
      bestRatio = std::min(ratio, bestRatio);
    }
  });
  return best;
}

bool Solver::optimize() {
  while (!negative_.empty()) {
    // The set is ordered, so this is the lowest symbol with a negative weight, as the tie-breaking
    // rule needs.
    uint32_t entering = *negative_.begin();
    uint32_t slot = leavingSlot(entering);
    if (slot == kNone) return false;  // unbounded: cannot happen with non-negative weights
    pivot(slot, entering);
  }
  return true;
}

bool Solver::optimizeArtificial() {
  for (;;) {
    uint32_t entering = kNone;
    for (const Cell& cell : artificial_.cells) {
      if (cell.coefficient < 0 && kinds_[cell.symbol] != Kind::dummy && cell.symbol < entering) entering = cell.symbol;
    }
    if (entering == kNone) return true;
    uint32_t slot = leavingSlot(entering);
    if (slot == kNone) return false;
    pivot(slot, entering);
  }
}

bool Solver::dualOptimize() {
  while (!infeasible_.empty()) {
    uint32_t leaving = infeasible_.back();
    infeasible_.pop_back();
    int32_t slot = rowOf_[leaving];
    // An entry may be outdated: the symbol has left the basis, or an earlier pivot already lifted
    // its row.
    if (slot < 0 || rows_[slot].constant >= -kEpsilon) continue;
    uint32_t entering = kNone;
    double bestRatio = std::numeric_limits<double>::infinity();
    for (const Cell& cell : rows_[slot].cells) {
      if (cell.coefficient <= 0 || kinds_[cell.symbol] == Kind::dummy) continue;
      // The smallest ratio keeps the weights non-negative. In s = -4 + 2a + b with weights 4 on a
      // and 3 on b, the ratios are 2 and 3, so a enters and b keeps weight 1; entering b would
      // leave a at -2.
      double ratio = objective_[cell.symbol] / cell.coefficient;
      if (ratio < bestRatio - kEpsilon || (ratio <= bestRatio + kEpsilon && cell.symbol < entering)) {
        entering = cell.symbol;
        bestRatio = std::min(ratio, bestRatio);
      }
    }
    // No parametric symbol can raise the row by growing, so the required constraints cannot all
    // hold.
    if (entering == kNone) {
      infeasible_.clear();
      consistent_ = false;
      return false;
    }
    pivot(static_cast<uint32_t>(slot), entering);
  }
  return true;
}

// Dropping the cells amounts to fixing the symbol at zero, which is right for an artificial
// variable after a successful phase one.
void Solver::eraseSymbol(uint32_t symbol) {
  forEachRowWith(symbol, [&](uint32_t slot, double) { removeCell(rows_[slot].cells, symbol); });
  column_[symbol].clear();
  setObjective(symbol, 0);
}

// Phase one for a row with no usable subject: minimise an artificial variable standing for the
// row; the row can hold exactly when that minimum is zero.
bool Solver::addWithArtificial(Row&& row) {
  // Being a slack makes it restricted, so the ratio test can drive it out. Its row's constant must
  // not be negative, which add() ensures by flipping signs first.
  uint32_t art = newSymbol(Kind::slack);
  artificial_ = row;
  artificialActive_ = true;
  install(std::move(row), art);
  bool bounded = optimizeArtificial();
  bool success = bounded && nearZero(artificial_.constant);
  artificialActive_ = false;
  artificial_ = Row{};
  if (!bounded) consistent_ = false;

  if (rowOf_[art] >= 0) {
    Row left = takeRow(static_cast<uint32_t>(rowOf_[art]));
    if (!success) return false;  // art is basic: dropping its row drops the constraint
    // The artificial variable ended basic at zero. An empty row says nothing more and is dropped;
    // otherwise another restricted symbol takes over the row.
    if (!left.cells.empty()) {
      uint32_t entering = kNone;
      for (const Cell& cell : left.cells) {
        if (isRestricted(cell.symbol) && cell.symbol < entering) entering = cell.symbol;
      }
      if (entering == kNone) {
        // Only dummies: the row must stay zero; keep it as a guard.
        install(std::move(left), newSymbol(Kind::dummy));
      } else {
        left.cells.push_back({art, -1.0});
        solveFor(left, entering, kNone);
        uint32_t slot = install(std::move(left), entering);
        substitute(entering, slot);
      }
    }
  }
  eraseSymbol(art);
  return success;
}

std::optional<Solver::ConstraintId> Solver::add(const Expression& expression, Relation relation, double strength,
                                                Editable editable) {
  if (!consistent_) return std::nullopt;
  // Written as a negation so that NaN counts as required too. A weight of zero or less becomes
  // 1e-8, just large enough for setObjective() not to round it away.
  bool required = !(strength < kRequired);
  if (!required && !(strength > 0)) strength = kEpsilon * 10;

  auto id = static_cast<ConstraintId>(records_.size());
  Record record;
  // Taken before the start op is noted, so that the replay begins with that op.
  record.historyStart = recording_ ? history_.size() : kNone;
  note(Op::start, id, 0, 1);
  Row row;
  row.constant = expression.constant;
  for (const Term& term : expression.terms) {
    // Terms with unknown variables or negligible coefficients are skipped without an error.
    if (nearZero(term.coefficient) || term.variable >= kinds_.size() || kinds_[term.variable] != Kind::external) continue;
    // A basic variable is replaced by its row so that the new row holds parametric symbols only.
    // With x = 5 + y, the terms 2x - y become 10 + y.
    if (int32_t slot = rowOf_[term.variable]; slot >= 0) {
      addRow(row, rows_[slot], term.coefficient);
      note(Op::addToLoose, 0, static_cast<uint32_t>(slot), term.coefficient);
    } else {
      addCell(row.cells, term.variable, term.coefficient);
    }
  }

  record.constant = expression.constant;
  if (relation != Relation::equal) {
    // An expression that must be at most 0 gets + slack, one that must be at least 0 gets - slack.
    // A weighted one also gets an error of opposite sign: if the expression is 7 but should be at
    // most 0, the error becomes 7 and costs 7 times the strength.
    double sign = relation == Relation::lessOrEqual ? 1.0 : -1.0;
    record.marker = newSymbol(Kind::slack);
    record.markerSign = sign;
    row.cells.push_back({record.marker, sign});
    if (!required) {
      record.other = newSymbol(Kind::error);
      record.otherSign = -sign;
      row.cells.push_back({record.other, -sign});
      setObjective(record.other, strength);
    }
  } else if (!required) {
    // Two non-negative errors cover both directions: an expression value of 3 is taken up by the
    // marker, -3 by the other.
    record.marker = newSymbol(Kind::error);
    record.markerSign = -1;
    record.other = newSymbol(Kind::error);
    record.otherSign = 1;
    row.cells.push_back({record.marker, -1});
    row.cells.push_back({record.other, 1});
    setObjective(record.marker, strength);
    setObjective(record.other, strength);
  } else if (editable == Editable::yes) {
    record.marker = newSymbol(Kind::dummy);
    record.markerSign = 1;
    row.cells.push_back({record.marker, 1});
  }

  // With a non-negative constant, solving for a symbol with a negative coefficient gives it a
  // non-negative start: 0 = -4 + s becomes 0 = 4 - s, so s = 4. The record's signs stay as they
  // are, since flipping a whole equation does not change how its terms relate.
  if (row.constant < 0) {
    row.constant = -row.constant;
    for (Cell& cell : row.cells) cell.coefficient = -cell.coefficient;
    note(Op::scaleLoose, 0, 0, -1);
  }

  // Subject: a parametric external variable; else the constraint's own fresh slack or error
  // variable when its coefficient is negative (it then starts non-negative).
  uint32_t subject = kNone;
  bool allDummies = true;
  for (const Cell& cell : row.cells) {
    if (kinds_[cell.symbol] == Kind::external && subject == kNone) subject = cell.symbol;
    if (kinds_[cell.symbol] != Kind::dummy) allDummies = false;
  }
  if (subject == kNone) {
    for (uint32_t candidate : {record.marker, record.other}) {
      if (candidate != kNone && isRestricted(candidate) && coefficientIn(row.cells, candidate) < 0) {
        subject = candidate;
        break;
      }
    }
  }

  if (subject == kNone && allDummies) {
    if (!nearZero(row.constant)) return std::nullopt;  // contradicts the required constraints
    if (row.cells.empty()) {
      record.historyStart = kNone;  // implied by the others: no row to move
    } else {
      // Redundant now, but tied to other constraints' constants: keep it as a row that must stay 0.
      if (record.marker != kNone) {
        solveFor(row, record.marker, kNone);
        uint32_t slot = install(std::move(row), record.marker);
        substitute(record.marker, slot);
      } else {
        install(std::move(row), newSymbol(Kind::dummy));
      }
    }
    records_.push_back(record);
    return id;
  }

  if (subject == kNone) {
    if (!addWithArtificial(std::move(row))) {
      // Phase one pivoted without regard to the weights, so the remaining system is optimised
      // again before the constraint is refused.
      if (consistent_ && !optimize()) consistent_ = false;
      return std::nullopt;
    }
  } else {
    solveFor(row, subject, kNone);
    uint32_t slot = install(std::move(row), subject);
    substitute(subject, slot);
  }
  if (!optimize()) consistent_ = false;
  // Runs after optimize() because the dual ratio test relies on non-negative weights.
  if (!infeasible_.empty()) {
    if (!dualOptimize() || !optimize()) consistent_ = false;
  }
  records_.push_back(record);
  return id;
}

std::optional<Solver::ConstraintId> Solver::addEdit(Variable variable, double value, double strength) {
  return add({{{variable, 1.0}}, -value}, Relation::equal, strength, Editable::yes);
}

bool Solver::isEditable(ConstraintId id) const {
  return id < records_.size() && (records_[id].marker != kNone || (recording_ && records_[id].historyStart != kNone));
}

bool Solver::setConstant(ConstraintId id, double constant) {
  if (id >= records_.size()) return false;
  Record& record = records_[id];
  if (record.marker == kNone) {
    if (constant == record.constant) return true;
    if (!isEditable(id)) return false;
    const double delta = constant - record.constant;
    // Stored even when the call goes on to return false, so the next delta is measured from the
    // latest request.
    record.constant = constant;
    if (!consistent_) return false;
    moveFoldedConstant(record, id, delta);
    if (!consistent_) {
      infeasible_.clear();
      return false;
    }
    // Moving constants leaves the weights untouched, so only negative rows need repair and no
    // primal pass follows.
    return dualOptimize();
  }
  double delta = constant - record.constant;
  record.constant = constant;
  if (!consistent_) return false;
  if (delta == 0) return true;

  auto check = [&](const Row& row) {
    markChanged(row.basic);
    markInfeasible(row);
    if (kinds_[row.basic] == Kind::dummy && !nearZero(row.constant)) consistent_ = false;
  };
  // The changed constant is absorbed by the marker (or its partner): every row that holds it
  // moves by its coefficient times the change.
  if (int32_t slot = rowOf_[record.marker]; slot >= 0) {
    rows_[slot].constant -= delta / record.markerSign;
    check(rows_[slot]);
  } else if (record.other != kNone && rowOf_[record.other] >= 0) {
    Row& row = rows_[rowOf_[record.other]];
    row.constant -= delta / record.otherSign;
    check(row);
  } else {
    // For a required edit x == 10 the row is x = 10 - marker. Suggesting 14 changes the constant
    // from -10 to -14, so the change is -4 and x becomes 10 + (-1)(-4) = 14.
    const double change = delta / record.markerSign;
    forEachRowWith(record.marker, [&](uint32_t slot, double coefficient) {
      Row& row = rows_[slot];
      row.constant += coefficient * change;
      check(row);
    });
  }
  if (!consistent_) {
    infeasible_.clear();
    return false;
  }
  return dualOptimize();
}

double Solver::unmetBy(ConstraintId id) const {
  if (id >= records_.size()) return 0;
  const Record& record = records_[id];
  double sum = 0;
  for (uint32_t symbol : {record.marker, record.other}) {
    // A parametric error symbol is zero, so only basic ones add to the sum. The slack of a
    // weighted inequality is left out because room to spare is not a violation.
    if (symbol != kNone && kinds_[symbol] == Kind::error && rowOf_[symbol] >= 0) {
      sum += rows_[static_cast<size_t>(rowOf_[symbol])].constant;
    }
  }
  return sum;
}

bool Solver::canMoveFreely(Variable variable) const {
  if (variable >= rowOf_.size() || kinds_[variable] != Kind::external) return false;
  if (rowOf_[variable] < 0) return true;
  for (const Cell& cell : rows_[static_cast<size_t>(rowOf_[variable])].cells) {
    switch (kinds_[cell.symbol]) {
      case Kind::external: return true;
      case Kind::slack:
      case Kind::error:
        if (nearZero(objective_[cell.symbol])) return true;
        break;
      case Kind::dummy: break;
    }
  }
  return false;
}

void Solver::takeChanged(std::vector<Variable>& out) {
  // The flags must be cleared along with the list, or later changes to these variables would go
  // unreported.
  for (Variable variable : changed_) isChanged_[variable] = 0;
  out.insert(out.end(), changed_.begin(), changed_.end());
  changed_.clear();
}

void Solver::clear() {
  kinds_.clear();
  rowOf_.clear();
  column_.clear();
  objective_.clear();
  negative_.clear();
  isNegative_.clear();
  rows_.clear();
  freeRows_.clear();
  stamp_.clear();
  position_.clear();
  tick_ = 0;
  records_.clear();
  history_.clear();
  // Variables and ids start again from zero, so the log starts afresh and folded equalities can be
  // moved again even if it had been dropped.
  recording_ = true;
  infeasible_.clear();
  changed_.clear();
  isChanged_.clear();
  artificial_ = Row{};
  artificialActive_ = false;
  consistent_ = true;
}

std::string Solver::dump() const {
  std::ostringstream out;
  auto name = [this, &out](uint32_t symbol) -> std::ostringstream& {
    // Indexed by the value of Kind, so the letters must follow the order of that enum.
    static const char prefixes[] = {'v', 's', 'e', 'd'};
    out << prefixes[static_cast<int>(kinds_[symbol])] << symbol;
    return out;
  };
  out << (consistent_ ? "" : "inconsistent\n");
  for (const Row& row : rows_) {
    if (row.basic == kNone) continue;
    name(row.basic) << " = " << row.constant;
    for (const Cell& cell : row.cells) {
      out << (cell.coefficient < 0 ? " - " : " + ") << std::fabs(cell.coefficient) << "*";
      name(cell.symbol);
    }
    out << "\n";
  }
  out << "objective:";
  for (size_t symbol = 0; symbol < objective_.size(); ++symbol) {
    if (objective_[symbol] == 0) continue;
    out << " " << objective_[symbol] << "*";
    name(static_cast<uint32_t>(symbol));
  }
  out << "\n";
  return out.str();
}

}  // namespace ui
