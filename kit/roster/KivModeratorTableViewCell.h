#pragma once
// The participant-list row a moderator viewer sees. All four buttons report to the panel on
// touch-down; the audio and video buttons add their selected (muted) state. Stack margins: 20
// points.
#include <memory>
#include <string>

#include "kit/roster/KivModeratorDelegate.h"
#include "kit/roster/KivRosterTableViewCell.h"

namespace kiv {

class KivModeratorTableViewCell : public KivRosterTableViewCell {
 public:
  static std::shared_ptr<KivModeratorTableViewCell> create(ui::CellStyle style, const std::string& reuseIdentifier);

  std::weak_ptr<KivModeratorDelegate> delegate;  // the panel

  // Touch-down actions: report the row record's client id (and the button's selected state for
  // audio and video); nothing when the panel is gone. The row's own buttons do not change here:
  // they follow the roster when the panel reloads the row.
  void audioEventTap();
  void videoEventTap();
  void chatEventTap();
  void disconnectEventTap();

  std::string className() const override { return "KivModeratorTableViewCell"; }

 protected:
  // Made only through create().
  KivModeratorTableViewCell(ui::CellStyle style, std::string reuseIdentifier);
};

}  // namespace kiv
