/*
 * Swaps a bar's fixed width and height constraints for new ones, so repeated resizing does not
 * pile up contradictory sizes.
 */
#include "kit/chrome/KivOptionBarRules.h"

#include <vector>

#include "ui/layout/Constraint.h"

namespace kiv::chrome {

void replaceSizeConstraints(ui::View& bar, double width, double height) {
  // Here the frame already determines the size, so constants added on top could contradict it.
  if (bar.translatesAutoresizingMaskIntoConstraints()) return;
  std::vector<std::shared_ptr<ui::Constraint>> old;
  for (const auto& c : bar.constraintsAffecting()) {
    const auto attribute = c->first().attribute;
    const bool isSize = attribute == ui::Attribute::width || attribute == ui::Attribute::height;
    // Requiring no second item spares widths or heights tied to another view.
    if (c->firstItem() == &bar && c->first().guide == nullptr && !c->second() && isSize) old.push_back(c);
  }
  ui::Constraint::deactivate(old);
  ui::Constraint::activate({bar.widthAnchor().constraintEqualToConstant(width),
                            bar.heightAnchor().constraintEqualToConstant(height)});
}

}  // namespace kiv::chrome
