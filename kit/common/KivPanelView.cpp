/*
 * Runs the shared life of a panel, from its backdrop to the removal of its contents. Set-up
 * installs the tap and schedules a deferred build, which two flags guard: one lets it happen once,
 * the other cancels it after a conceal. Revealing and concealing both go through contents(), so a
 * subclass that shows more than the table overrides only that list.
 */
#include "kit/common/KivPanelView.h"

#include "kit/common/KivPanelTransition.h"
#include "ui/core/Gesture.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/layout/Constraint.h"

namespace kiv {

void KivPanelView::setUpPanel() {
  setBackgroundColor(ui::Color::gray().withAlpha(0.7));
  // shared_from_this needs a shared_ptr that already owns the panel, so this cannot run from a
  // constructor.
  auto me = std::static_pointer_cast<KivPanelView>(shared_from_this());
  addGestureRecognizer(ui::TapGestureRecognizer::create(
      std::weak_ptr<const ui::View>(me),
      ui::weakly(me, [](KivPanelView& panel, ui::GestureRecognizer&) { panel.backdropTapped(); })));
  ui::asyncAfter(0.1, ui::weakly(me, [](KivPanelView& panel) { panel.buildOnce(); }));
}

void KivPanelView::buildOnce() {
  if (concealed_) {
    // A table now would only appear on a panel going away.
    ui::log::debug("{} closed before its contents were built", className());
    return;
  }
  if (built_) return;
  // Set before building, so a call arriving from inside buildContents returns above.
  built_ = true;
  buildContents();
}

std::vector<std::shared_ptr<ui::View>> KivPanelView::contents() const { return {listView}; }

// The superview is checked because conceal detaches the table but leaves listView set.
bool KivPanelView::hasListInPanel() const { return listView && listView->superview().get() == this; }

void KivPanelView::reveal() {
  for (const auto& part : contents())
    if (part) part->setAlpha(1);
}

void KivPanelView::conceal(double fade, std::function<void()> then) {
  // Nothing sets this back, so a concealed panel cannot be built later.
  concealed_ = true;
  // Weak references to the contents as they are now: a view released during the fade is skipped.
  std::vector<std::weak_ptr<ui::View>> parts;
  for (const auto& part : contents())
    if (part) parts.push_back(part);
  auto takeOut = [parts](std::function<void()> next) {
    for (const auto& weak : parts)
      if (auto part = weak.lock()) part->removeFromSuperview();
    if (next) next();
  };
  // Here `then` runs before conceal returns.
  if (fade <= 0) {
    takeOut(std::move(then));
    return;
  }
  panelSpring(
      fade,
      [parts] {
        for (const auto& weak : parts)
          if (auto part = weak.lock()) part->setAlpha(0);
      },
      [takeOut, then = std::move(then)](bool) { takeOut(then); });
}

std::shared_ptr<ui::Constraint> KivPanelView::makeCentredTable(ui::Size size) {
  listView = ui::TableView::create({frame().origin, size}, ui::TableViewStyle::grouped);
  addSubview(listView);
  listView->setClipsToBounds(true);
  listView->setCornerRadius(16);
  listView->setAlpha(0);  // shown by reveal
  // Otherwise constraints derived from the frame would compete with the four below.
  listView->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto width = listView->widthAnchor().constraintEqualToConstant(size.width);
  auto height = listView->heightAnchor().constraintEqualToConstant(size.height);
  ui::Constraint::activate({width, height, listView->centerXAnchor().constraintEqualTo(centerXAnchor()),
                            listView->centerYAnchor().constraintEqualTo(centerYAnchor())});
  listView->setBackgroundColor(ui::Color::gray());
  removeGroupedGaps(*listView, size.width);
  return height;
}

}  // namespace kiv
