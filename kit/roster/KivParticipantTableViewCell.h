#pragma once
// The participant-list row a participant viewer sees. Its chat and disconnect buttons report to
// the panel on touch-down; its audio and video buttons only show the participant's mute states.
// Stack margins: 40 points.
#include <memory>
#include <string>

#include "kit/roster/KivParticipantDelegate.h"
#include "kit/roster/KivRosterTableViewCell.h"

namespace kiv {

class KivParticipantTableViewCell : public KivRosterTableViewCell {
 public:
  static std::shared_ptr<KivParticipantTableViewCell> create(ui::CellStyle style, const std::string& reuseIdentifier);

  std::weak_ptr<KivParticipantDelegate> delegate;  // the panel

  // Touch-down actions: report the row record's client id; nothing when the panel is gone.
  void chatEventTap();
  void disconnectEventTap();

  std::string className() const override { return "KivParticipantTableViewCell"; }

 protected:
  // Made only through create().
  KivParticipantTableViewCell(ui::CellStyle style, std::string reuseIdentifier);
};

}  // namespace kiv
