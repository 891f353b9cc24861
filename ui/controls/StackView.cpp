/*
 * Keeps an ordered list of arranged views and turns it into frames along one axis. Setters and
 * list edits go through changed(), which asks for a new layout; layoutSubviews() then has
 * arrangement() compute the rectangles and writes them. arrangement() works in lengths and starts
 * that know no axis, returning to x and y only when it builds each rectangle. Inserting a view
 * also makes it a child, while taking it out of the list leaves it one.
 */
#include "ui/controls/StackView.h"

#include <algorithm>
#include <cmath>

namespace ui {

std::shared_ptr<StackView> StackView::create(std::vector<std::shared_ptr<View>> arrangedSubviews) {
  auto stack = std::shared_ptr<StackView>(new StackView());
  for (auto& view : arrangedSubviews)
    if (view) stack->addArrangedSubview(view);
  return stack;
}

void StackView::changed() {
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void StackView::setAxis(StackAxis axis) {
  axis_ = axis;
  changed();
}

void StackView::setDistribution(StackDistribution distribution) {
  distribution_ = distribution;
  changed();
}

void StackView::setAlignment(StackAlignment alignment) {
  alignment_ = alignment;
  changed();
}

void StackView::setSpacing(double spacing) {
  // NaN or infinity would spread into the frames, so it becomes 0. A negative spacing is kept and
  // lets neighbours overlap.
  spacing_ = std::isfinite(spacing) ? spacing : 0;
  changed();
}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) {
  insertArrangedSubview(view, arranged_.size());
}

void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, size_t index) {
  if (!view || view.get() == this) return;
  std::erase(arranged_, view);
  // The index counts positions after the view has been taken out: moving A to 2 in [A, B, C] gives
  // [B, C, A]. addArrangedSubview() passes the size from before, one too many for a view already
  // listed, hence the clamp.
  index = std::min(index, arranged_.size());
  arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), view);
  if (view->superview().get() != this) addSubview(view);
  changed();
}

void StackView::removeArrangedSubview(const View* view) {
  auto before = arranged_.size();
  std::erase_if(arranged_, [view](const std::shared_ptr<View>& v) { return v.get() == view; });
  if (arranged_.size() != before) changed();
}

void StackView::willRemoveSubview(View* subview) {
  View::willRemoveSubview(subview);
  // Without this the list would still own the removed view, and later layouts would go on setting
  // its frame.
  removeArrangedSubview(subview);
}

namespace {

struct Item {
  View* view;
  double length;     // intrinsic length along the axis; < 0: none
  double thickness;  // intrinsic thickness across it; < 0: none
};

}  // namespace

std::vector<std::pair<View*, Rect>> StackView::arrangement(const Rect& bounds) const {
  const bool horizontal = axis_ == StackAxis::horizontal;
  std::vector<Item> items;
  for (const auto& view : arranged_) {
    if (view->isHidden()) continue;
    Size s = view->intrinsicContentSize();
    items.push_back({view.get(), horizontal ? s.width : s.height, horizontal ? s.height : s.width});
  }
  std::vector<std::pair<View*, Rect>> result;
  const size_t n = items.size();
  // Leaves before n - 1 below, which would wrap round for an unsigned zero.
  if (n == 0) return result;

  const double total = horizontal ? bounds.width() : bounds.height();
  const double thick = horizontal ? bounds.height() : bounds.width();
  const double gaps = spacing_ * static_cast<double>(n - 1);
  std::vector<double> lengths(n), starts(n);

  auto sequential = [&](double gap) {
    double pos = 0;
    for (size_t i = 0; i < n; ++i) {
      starts[i] = pos;
      pos += lengths[i] + gap;
    }
  };
  // Intrinsic lengths (none counts as 0), shrunk in proportion when they leave less than `gaps`.
  auto intrinsicShrunk = [&]() {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += lengths[i] = std::max(0.0, items[i].length);
    // With lengths 60 and 40, a total of 90 and one gap of 10, room is 80: the lengths become 48
    // and 32, and 80 is returned.
    double room = std::max(0.0, total - gaps);
    if (sum > room && sum > 0)
      for (auto& l : lengths) l *= room / sum;
    return std::min(sum, room);
  };
  auto equalSpacing = [&]() {
    double used = intrinsicShrunk();
    double gap = n > 1 ? std::max(spacing_, (total - used) / static_cast<double>(n - 1)) : 0;
    sequential(gap);
  };

  switch (distribution_) {
    case StackDistribution::fillEqually: {
      double each = std::max(0.0, (total - gaps) / static_cast<double>(n));
      std::fill(lengths.begin(), lengths.end(), each);
      sequential(spacing_);
      break;
    }
    case StackDistribution::fill: {
      double known = 0;
      size_t unknown = 0;
      for (const auto& item : items) {
        if (item.length >= 0)
          known += item.length;
        else
          ++unknown;
      }
      // Total 100, spacing 10 and lengths 30, none, none leave 100 - 20 - 30 = 50, so 25 for each
      // view without a length. The division is reached only for such a view, so `unknown` is not
      // zero there.
      double free = total - gaps - known;
      if (free >= 0) {
        for (size_t i = 0; i < n; ++i)
          lengths[i] = items[i].length >= 0 ? items[i].length : free / static_cast<double>(unknown);
        if (unknown == 0) lengths[n - 1] += free;
      } else {
        intrinsicShrunk();
      }
      sequential(spacing_);
      break;
    }
    case StackDistribution::equalSpacing:
      equalSpacing();
      break;
    case StackDistribution::equalCentering: {
      if (n < 2) {
        equalSpacing();
        break;
      }
      for (size_t i = 0; i < n; ++i) lengths[i] = std::max(0.0, items[i].length);
      double first = lengths.front() / 2, last = total - lengths.back() / 2;
      // Total 100 with lengths 20, 20, 40 puts the outer centres at 10 and 80, so the step is 35
      // and the gaps are 15 and 5. A spacing of 8 rejects this, and equalSpacing() gives gaps of
      // 10.
      double step = (last - first) / static_cast<double>(n - 1);
      bool fits = true;
      for (size_t i = 0; i + 1 < n; ++i)
        if (step - (lengths[i] + lengths[i + 1]) / 2 < spacing_ - 1e-9) fits = false;
      if (!fits) {
        equalSpacing();
        break;
      }
      for (size_t i = 0; i < n; ++i) starts[i] = first + step * static_cast<double>(i) - lengths[i] / 2;
      break;
    }
  }

  for (size_t i = 0; i < n; ++i) {
    double t = thick, offset = 0;
    if (alignment_ != StackAlignment::fill) {
      t = items[i].thickness >= 0 ? items[i].thickness : thick;
      // A view thicker than the stack gets a negative offset and sticks out equally on both sides.
      if (alignment_ == StackAlignment::center) offset = (thick - t) / 2;
      if (alignment_ == StackAlignment::trailing) offset = thick - t;
    }
    Rect r = horizontal ? Rect{bounds.x() + starts[i], bounds.y() + offset, lengths[i], t}
                        : Rect{bounds.x() + offset, bounds.y() + starts[i], t, lengths[i]};
    result.emplace_back(items[i].view, r);
  }
  return result;
}

void StackView::layoutSubviews() {
  View::layoutSubviews();
  for (auto& [view, frame] : arrangement(bounds())) view->setFrame(frame);
}

Size StackView::intrinsicContentSize() const {
  const bool horizontal = axis_ == StackAxis::horizontal;
  double length = 0, thickness = 0;
  size_t n = 0;
  for (const auto& view : arranged_) {
    if (view->isHidden()) continue;
    Size s = view->intrinsicContentSize();
    length += std::max(0.0, horizontal ? s.width : s.height);
    thickness = std::max(thickness, horizontal ? s.height : s.width);
    ++n;
  }
  // Negative means no intrinsic size, as arrangement() reads it, so an empty stack nested in a
  // `fill` stack shares the free space.
  if (n == 0) return {-1, -1};
  length += spacing_ * static_cast<double>(n - 1);
  return horizontal ? Size{length, thickness} : Size{thickness, length};
}

}  // namespace ui
