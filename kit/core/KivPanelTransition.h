#pragma once
// How the call view brings its panels on and off screen. Every panel moves with the same spring
// (damping 1.0, no initial velocity, laying out subviews). Side panels (participants, chat) slide
// in from width 0; centred panels (floor requests, menu, audio devices) grow from a zero-size
// frame at the middle of the call view and shrink back to it, their table turning opaque 0.7 s
// after the opening starts. Every closure holds the views weakly.
#include <functional>
#include <limits>
#include <memory>

#include "ui/core/MainQueue.h"
#include "ui/core/View.h"
#include "ui/layout/Constraint.h"
#include "ui/table/TableView.h"

namespace kiv {

inline constexpr double kPanelSpringDuration = 1.0;
inline constexpr double kPanelTableRevealDelay = 0.7;

// ui::View::animate with the panels' spring.
inline void panelSpring(double duration, std::function<void()> animations,
                        std::function<void(bool)> completion = {}) {
  ui::View::animate(duration, 0, 1.0, 0, ui::AnimationOptions::layoutSubviews, std::move(animations),
                    std::move(completion));
}

// The width of a centred panel's table (floor requests, menu, audio devices) in a panel that
// wide: 370 points on a panel wider than 400, else the panel's width - 30.
inline double centredPanelTableWidth(double panelWidth) { return panelWidth > 400 ? 370 : panelWidth - 30; }

// Adds a side panel on top of `host` at its left edge: the host's height, width 0.
inline void attachSidePanel(ui::View& host, const std::shared_ptr<ui::View>& panel) {
  const ui::Rect area = host.bounds();
  panel->setFrame({area.origin, {0, area.height()}});
  panel->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  host.addSubview(panel);
  host.bringSubviewToFront(panel.get());
}

// Slides a side panel open to the host's width, or closed to width 0, on the panel spring.
// `alongside` runs inside the animation after the host's layout; `completion` when it ends.
inline void slideSidePanel(const std::shared_ptr<ui::View>& host, const std::shared_ptr<ui::View>& panel, bool open,
                           std::function<void()> alongside = {}, std::function<void(bool)> completion = {}) {
  std::weak_ptr<ui::View> weakPanel = panel;
  panelSpring(kPanelSpringDuration,
              ui::weakly(host,
                         [weakPanel, open, alongside = std::move(alongside)](ui::View& view) {
                           if (auto p = weakPanel.lock()) {
                             ui::Rect frame = p->frame();
                             frame.size.width = open ? view.bounds().width() : 0;
                             p->setFrame(frame);
                           }
                           view.layoutIfNeeded();
                           if (alongside) alongside();
                         }),
              std::move(completion));
}

// A zero-size rectangle at the middle of `area`.
inline ui::Rect zeroSizeAtCentre(const ui::Rect& area) { return {area.midX(), area.midY(), 0, 0}; }

// Adds `panel` on top of `host`, starting as a point at the middle of its bounds, and grows it to
// cover them; 0.7 s after the animation starts the panel's `listView` (if built by then) becomes
// fully opaque.
template <class Panel>
void growCentredPanel(const std::shared_ptr<ui::View>& host, const std::shared_ptr<Panel>& panel) {
  panel->setFrame(zeroSizeAtCentre(host->bounds()));
  panel->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  host->addSubview(panel);
  host->bringSubviewToFront(panel.get());

  std::weak_ptr<Panel> weakPanel = panel;
  panelSpring(kPanelSpringDuration, ui::weakly(host, [weakPanel](ui::View& view) {
                if (auto grown = weakPanel.lock()) grown->setFrame(view.bounds());
                view.layoutIfNeeded();
                ui::asyncAfter(kPanelTableRevealDelay, [weakPanel] {
                  auto shown = weakPanel.lock();
                  if (shown && shown->listView) shown->listView->setAlpha(1);
                });
              }));
}

// Shrinks `panel` back to the middle of `host`'s bounds and removes it from the hierarchy when
// the animation completes (the caller keeps its reference).
template <class Panel>
void shrinkCentredPanel(const std::shared_ptr<ui::View>& host, const std::shared_ptr<Panel>& panel) {
  if (!panel) return;
  std::weak_ptr<Panel> weakPanel = panel;
  panelSpring(
      kPanelSpringDuration,
      ui::weakly(host,
                 [weakPanel](ui::View& view) {
                   if (auto shrinking = weakPanel.lock()) shrinking->setFrame(zeroSizeAtCentre(view.bounds()));
                   view.layoutIfNeeded();
                 }),
      [weakPanel](bool) {
        if (auto gone = weakPanel.lock()) gone->removeFromSuperview();
      });
}

// A grouped table shows no gap above or below its rows once it has header and footer views of
// the smallest positive height.
inline void removeGroupedGaps(ui::TableView& table, double width) {
  const double hairline = std::numeric_limits<double>::min();
  auto header = ui::View::create();
  header->setFrame({0, 0, width, hairline});
  table.setTableHeaderView(header);
  auto footer = ui::View::create();
  footer->setFrame({0, 0, width, hairline});
  table.setTableFooterView(footer);
}

// The table of a centred panel (floor requests, menu): a grouped table of `size` at the panel's
// origin, clipped with corner radius 16, transparent until the opening reveals it, held at its
// size and centred in the panel by constraints, gray behind its rows and without grouped gaps.
struct CentredPanelTable {
  std::shared_ptr<ui::TableView> table;
  std::shared_ptr<ui::Constraint> height;  // the one the panel's owner may change
};
inline CentredPanelTable makeCentredPanelTable(ui::View& panel, ui::Size size) {
  auto table = ui::TableView::create({panel.frame().origin, size}, ui::TableViewStyle::grouped);
  panel.addSubview(table);
  table->setClipsToBounds(true);
  table->setCornerRadius(16);
  table->setAlpha(0);  // revealed by the call view's opening sequence
  table->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto width = table->widthAnchor().constraintEqualToConstant(size.width);
  auto height = table->heightAnchor().constraintEqualToConstant(size.height);
  ui::Constraint::activate({width, height, table->centerXAnchor().constraintEqualTo(panel.centerXAnchor()),
                            table->centerYAnchor().constraintEqualTo(panel.centerYAnchor())});
  table->setBackgroundColor(ui::Color::gray());
  removeGroupedGaps(*table, size.width);
  return {table, height};
}

}  // namespace kiv
