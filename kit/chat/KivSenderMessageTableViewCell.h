#pragma once
// A row of the chat panel. One class shows both directions: a message the local user sent is a
// light bubble on the right with the sender's initials in a disc at the right edge; a received
// one (or one of no known direction) a dark bubble on the left with the disc at the left edge.
// The bubble shows the time (HH:mm) above the message text; its width grows with the number of
// user-perceived characters in fixed steps (bubbleWidth). The row's height is the panel's
// business.
//
// Every assignment of chatSendData configures the row anew, and a reused row carries only the
// current layout: the constraints of the previous record are made into the current record's in
// place (the bubble's width, on a change of side the side pins and the text's gaps), which
// leaves the row where a fresh layout would put it. A record with a
// missing field shows nothing for that field (no initials, no time, no text); a null record
// clears the row.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls/Label.h"
#include "ui/controls/StackView.h"
#include "ui/table/TableViewCell.h"

namespace ui {
class Constraint;
}

namespace kiv {

class KivChatModel;

class KivSenderMessageTableViewCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<KivSenderMessageTableViewCell> create(ui::CellStyle style, const std::string& reuseIdentifier);
  ~KivSenderMessageTableViewCell() override;

  // The record shown; setting it configures the row.
  const std::shared_ptr<KivChatModel>& chatSendData() const { return chatSendData_; }
  void setChatSendData(std::shared_ptr<KivChatModel> record);

  // --- Subviews, in declaration order ---
  std::shared_ptr<ui::Label> nameLabel;      // the initials disc, 60 x 60
  std::shared_ptr<ui::Label> Message;        // the message text
  std::shared_ptr<ui::Label> date;           // the time
  std::shared_ptr<ui::StackView> holderView;  // the bubble holding date and Message

  // The two layouts; the configuration picks one.
  void layoutSentMessage();
  void layoutReceivedMessage();

  // What a row shows of a message: the whole text up to shownBytes bytes; past that its start,
  // cut between two user-perceived characters, and a line saying that the rest is not shown (the
  // stored record keeps every character). Laying out and drawing a row stays bounded so, whatever
  // a participant sends.
  static constexpr size_t shownBytes = 600;
  static inline const std::string cutNotice = "…\n[message cut: too long to show in full]";
  static std::string shownText(std::string_view message);

  // Measures, ahead of the row, the texts a row showing `record` measures for its disc and its
  // time, so that the text cache holds them when the row is shown (the message's text is the
  // panel's, measured for the row's height).
  static void measureLabelsAhead(const KivChatModel& record);

  // Bubble width for a message of `characters` user-perceived characters.
  static double bubbleWidth(size_t characters, bool sent);
  // The initials of a sender name: the first character of the first and of the second
  // space-separated part, upper-cased ("M E" -> "ME", "anna maria lee" -> "AM", "Bob" -> "B").
  static std::string initials(std::string_view senderName);

  // Insets of the message text inside the row, for the panel's height rule: the bubble is 5
  // points inside the row at the top and bottom, the text 30 points narrower than the bubble.
  static constexpr double messageHorizontalInset = 30;

  std::string className() const override { return "KivSenderMessageTableViewCell"; }

 protected:
  // Made only through create().
  KivSenderMessageTableViewCell(ui::CellStyle style, std::string reuseIdentifier);

 private:
  void buildSubviews();
  void clearLayout();
  void applyLayout(bool sent);

  std::shared_ptr<KivChatModel> chatSendData_;
  std::vector<std::shared_ptr<ui::Constraint>> layout_;  // the constraints of the current record
  // The ones of layout_ that differ between records: the disc's and the bubble's side pins, the
  // bubble's width and the text's gaps; and the side layout_ is for.
  std::shared_ptr<ui::Constraint> discSide_, bubbleSide_, bubbleWidth_;
  std::shared_ptr<ui::Constraint> dateLeft_, dateRight_, messageLeft_, messageRight_;
  bool laidOutSent_ = false;
};

}  // namespace kiv
