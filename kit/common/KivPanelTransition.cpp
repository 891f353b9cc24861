/*
 * Moves panels over a host view: a start frame is set outside the animation, then panelSpring gets
 * a closure that sets the end frame and lays the host out. A side panel is attached once by
 * attachSidePanel and then opened or closed by slideSidePanel, which leaves it in the hierarchy; a
 * centred panel is added by growCentredPanel and taken out again by shrinkCentredPanel. No state
 * is kept here beyond the views' own frames and hierarchy.
 */
#include "kit/common/KivPanelTransition.h"

#include <limits>

#include "kit/common/KivPanelView.h"
#include "ui/core/MainQueue.h"
#include "ui/table/TableView.h"

namespace kiv {

void panelSpring(double duration, std::function<void()> animations, std::function<void(bool)> completion) {
  ui::View::animate(duration, 0, 1.0, 0, ui::AnimationOptions::layoutSubviews, std::move(animations),
                    std::move(completion));
}

void attachSidePanel(ui::View& host, const std::shared_ptr<ui::View>& panel) {
  const ui::Rect area = host.bounds();
  panel->setFrame({area.origin, {0, area.height()}});
  panel->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  host.addSubview(panel);
  host.bringSubviewToFront(panel.get());
}

void slideSidePanel(const std::shared_ptr<ui::View>& host, const std::shared_ptr<ui::View>& panel, bool open,
                    std::function<void()> alongside, std::function<void(bool)> completion) {
  std::weak_ptr<ui::View> weakPanel = panel;
  panelSpring(kPanelSpringDuration,
              ui::weakly(host,
                         [weakPanel, open, alongside = std::move(alongside)](ui::View& view) {
                           if (auto p = weakPanel.lock()) {
                             ui::Rect frame = p->frame();
                             // Only the width changes, so the left edge stays put: in a host 800
                             // wide the panel goes from 0 to 800, or back.
                             frame.size.width = open ? view.bounds().width() : 0;
                             p->setFrame(frame);
                           }
                           view.layoutIfNeeded();
                           // Called after the layout, so it can read the host's new frames.
                           if (alongside) alongside();
                         }),
              std::move(completion));
}

void growCentredPanel(const std::shared_ptr<ui::View>& host, const std::shared_ptr<KivPanelView>& panel) {
  // Set before the animation, as its starting point: bounds of 400 x 600 at the origin give {200,
  // 300, 0, 0}.
  panel->setFrame(zeroSizeAtCentre(host->bounds()));
  panel->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  host->addSubview(panel);
  host->bringSubviewToFront(panel.get());

  std::weak_ptr<KivPanelView> weakPanel = panel;
  panelSpring(kPanelSpringDuration, ui::weakly(host, [weakPanel](ui::View& view) {
                if (auto grown = weakPanel.lock()) grown->setFrame(view.bounds());
                view.layoutIfNeeded();
                // Timed from inside the animation closure, not its completion, so the reveal comes
                // at 0.7 s of the 1.0 s spring. A panel released by then is skipped.
                ui::asyncAfter(kPanelTableRevealDelay, [weakPanel] {
                  if (auto shown = weakPanel.lock()) shown->reveal();
                });
              }));
}

void shrinkCentredPanel(const std::shared_ptr<ui::View>& host, const std::shared_ptr<KivPanelView>& panel) {
  if (!panel) return;
  std::weak_ptr<KivPanelView> weakPanel = panel;
  panelSpring(
      kPanelSpringDuration,
      ui::weakly(host,
                 [weakPanel](ui::View& view) {
                   if (auto shrinking = weakPanel.lock()) shrinking->setFrame(zeroSizeAtCentre(view.bounds()));
                   view.layoutIfNeeded();
                 }),
      [weakPanel](bool) {
        // The flag is ignored: the panel is removed whichever value the completion receives.
        if (auto gone = weakPanel.lock()) gone->removeFromSuperview();
      });
}

void removeGroupedGaps(ui::TableView& table, double width) {
  // For a double, min() is the smallest positive normal value (about 2.2e-308), not the most
  // negative one, so the height stays above zero yet takes no visible room.
  const double hairline = std::numeric_limits<double>::min();
  auto header = ui::View::create();
  header->setFrame({0, 0, width, hairline});
  table.setTableHeaderView(header);
  auto footer = ui::View::create();
  footer->setFrame({0, 0, width, hairline});
  table.setTableFooterView(footer);
}

}  // namespace kiv
