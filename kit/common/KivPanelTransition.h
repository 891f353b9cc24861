#pragma once
// How the call view brings its panels on and off screen. Every panel moves with the same spring
// (damping 1.0, no initial velocity, laying out subviews). Side panels (participants, chat) slide
// in from width 0; centred panels (floor requests, menu, audio devices) grow from a zero-size
// frame at the middle of the call view and shrink back to it, revealing their contents 0.7 s
// after the opening starts. These functions move panels; what a panel shows is its own
// (kit/common/KivPanelView.h). Every closure holds the views weakly.
#include <functional>
#include <memory>

#include "ui/core/View.h"

namespace ui {
class TableView;
}

namespace kiv {

class KivPanelView;

inline constexpr double kPanelSpringDuration = 1.0;
inline constexpr double kPanelTableRevealDelay = 0.7;

// ui::View::animate with the panels' spring.
void panelSpring(double duration, std::function<void()> animations, std::function<void(bool)> completion = {});

// The width of a centred panel's table (floor requests, menu, audio devices) in a panel that
// wide: 370 points on a panel wider than 400, else the panel's width - 30.
inline double centredPanelTableWidth(double panelWidth) { return panelWidth > 400 ? 370 : panelWidth - 30; }

// Adds a side panel on top of `host` at its left edge: the host's height, width 0.
void attachSidePanel(ui::View& host, const std::shared_ptr<ui::View>& panel);

// Slides a side panel open to the host's width, or closed to width 0, on the panel spring.
// `alongside` runs inside the animation after the host's layout; `completion` when it ends.
void slideSidePanel(const std::shared_ptr<ui::View>& host, const std::shared_ptr<ui::View>& panel, bool open,
                    std::function<void()> alongside = {}, std::function<void(bool)> completion = {});

// A zero-size rectangle at the middle of `area`.
inline ui::Rect zeroSizeAtCentre(const ui::Rect& area) { return {area.midX(), area.midY(), 0, 0}; }

// Adds `panel` on top of `host`, starting as a point at the middle of its bounds, and grows it to
// cover them; 0.7 s after the animation starts the panel reveals its contents.
void growCentredPanel(const std::shared_ptr<ui::View>& host, const std::shared_ptr<KivPanelView>& panel);

// Shrinks `panel` back to the middle of `host`'s bounds and removes it from the hierarchy when
// the animation completes (the caller keeps its reference). A null panel: nothing.
void shrinkCentredPanel(const std::shared_ptr<ui::View>& host, const std::shared_ptr<KivPanelView>& panel);

// A grouped table shows no gap above or below its rows once it has header and footer views of
// the smallest positive height.
void removeGroupedGaps(ui::TableView& table, double width);

}  // namespace kiv
