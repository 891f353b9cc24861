#pragma once
// What the two participant-list rows share: a circular badge with the participant's initials and
// a horizontal stack of four image buttons (audio, video, private chat, disconnect) with an
// unread-message counter on the chat button. KivParticipantTableViewCell and
// KivModeratorTableViewCell derive from it; they differ in the stack's margins and in which
// buttons report touches.
//
// The record is shared with the roster: assigning it (setUserData) reads its current values.
// Which buttons the row shows is the panel's choice (showButtons); a button left out is taken out
// of the stack and out of the row, so a finger cannot reach it and the others spread out.
#include <memory>
#include <optional>
#include <string>

#include "ui/controls/Button.h"
#include "ui/controls/Label.h"
#include "ui/controls/StackView.h"
#include "ui/table/TableViewCell.h"

namespace kiv {

class KivParticipantModelObject;

class KivRosterTableViewCell : public ui::TableViewCell {
 public:
  // The initials of a display name: split at every single space (consecutive spaces give empty
  // words), the first character of the first word and of the second word (an empty word gives
  // nothing), each upper-cased. "john smith" -> "JS", "a  b" -> "A", "" -> "".
  static std::string initials(const std::optional<std::string>& name);

  const std::shared_ptr<KivParticipantModelObject>& userData() const { return userData_; }
  // Stores the record and configures the row from it: initials, the audio and video buttons'
  // selected (muted) states, and the counter (hidden below 1, else the count in decimal). A null
  // record shows an empty row.
  void setUserData(std::shared_ptr<KivParticipantModelObject> record);

  // Shows exactly these buttons, in the fixed order audio, video, chat, disconnect, whatever the
  // row showed before.
  void showButtons(bool audio, bool video, bool chat, bool disconnect);
  // Whether the button is currently one of the row's shown buttons.
  bool isShowing(const ui::Button& button) const;

  std::shared_ptr<ui::Label> nameLabel;
  std::shared_ptr<ui::Button> audioButton;
  std::shared_ptr<ui::Button> videoButton;
  std::shared_ptr<ui::Button> chatButton;
  std::shared_ptr<ui::Label> messageCountLabel;
  std::shared_ptr<ui::Button> disconnectButton;
  // The horizontal stack holding the shown buttons.
  std::shared_ptr<ui::StackView> buttonStack;

 protected:
  // `stackMargin`: the gap between the badge and the stack, and between the stack and the row's
  // right edge.
  KivRosterTableViewCell(ui::CellStyle style, std::string reuseIdentifier, double stackMargin);
  // Adds the subviews to the content view and constrains them (run by the subclasses' create).
  void setUpRow();
  // The client id the row's buttons report: the record's, or empty text when it has none.
  std::string rowClientId() const;

 private:
  double stackMargin_;
  std::shared_ptr<KivParticipantModelObject> userData_;
};

}  // namespace kiv
