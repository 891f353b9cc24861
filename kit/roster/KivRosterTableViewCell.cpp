/*
 * Builds the common row of the participant list and keeps it in step with one shared record. The
 * constructor makes and styles the views, and setUpRow places them. After that, setUserData copies
 * the record's state into the views and showButtons decides which buttons stay in the stack. The
 * two are independent: a new record leaves the choice of buttons alone, and a new choice leaves
 * the muted states and the counter alone.
 */
#include "kit/roster/KivRosterTableViewCell.h"

#include "kit/common/Anchor.h"
#include "kit/common/KivInitials.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "kit/settings/KivResources.h"
#include "ui/controls/Font.h"

namespace kiv {
namespace {

// The selected state only swaps the picture, so a button given the same name twice looks the same
// either way.
std::shared_ptr<ui::Button> imageButton(const std::string& normal, const std::string& selected) {
  auto button = ui::Button::create(ui::ButtonType::custom);
  button->setImage(loadImage(normal), ui::ControlState::normal);
  button->setImage(loadImage(selected), ui::ControlState::selected);
  button->imageView()->setContentMode(ui::ContentMode::aspectFill);
  return button;
}

}  // namespace

std::string KivRosterTableViewCell::initials(const std::optional<std::string>& name) {
  return name ? KivInitials::of(*name) : std::string();
}

KivRosterTableViewCell::KivRosterTableViewCell(ui::CellStyle style, std::string reuseIdentifier, double stackMargin)
    : ui::TableViewCell(style, std::move(reuseIdentifier)),
      nameLabel(ui::Label::create()),
      audioButton(imageButton("audio-on", "audio-off")),
      videoButton(imageButton("video-on", "video-off")),
      chatButton(imageButton("privatChat", "privatChat")),
      messageCountLabel(ui::Label::create()),
      disconnectButton(imageButton("EndCall", "EndCall")),
      buttonStack(ui::StackView::create()),
      stackMargin_(stackMargin) {
  nameLabel->setTextColor(ui::Color::white());
  nameLabel->setFont(ui::Font::boldSystemFont(16));
  nameLabel->setTextAlignment(ui::TextAlignment::center);
  nameLabel->setBackgroundColor(ui::Color::darkGray());
  nameLabel->setClipsToBounds(true);
  // Half of the badge's 60-point side, which makes it a circle; the counter's 15 is likewise half
  // of its 30. Change size and radius together.
  nameLabel->setCornerRadius(30);

  messageCountLabel->setTextColor(ui::Color::white());
  messageCountLabel->setFont(ui::Font::boldSystemFont(12));
  messageCountLabel->setTextAlignment(ui::TextAlignment::center);
  messageCountLabel->setBackgroundColor(ui::Color::red());
  messageCountLabel->setClipsToBounds(true);
  messageCountLabel->setCornerRadius(15);
  messageCountLabel->setText("0");
}

void KivRosterTableViewCell::setUpRow() {
  const auto& content = contentView();
  content->addSubview(nameLabel);
  // In a 70-point row: a 60 x 60 circle.
  anchor(*nameLabel, topAnchor(), leftAnchor(), bottomAnchor(), std::nullopt, 5, 20, 5, 0, 60, 0);

  buttonStack->setAxis(ui::StackAxis::horizontal);
  buttonStack->setDistribution(ui::StackDistribution::equalSpacing);
  buttonStack->setSpacing(10);
  for (const auto& button : {audioButton, videoButton, chatButton, disconnectButton}) buttonStack->addArrangedSubview(button);
  content->addSubview(buttonStack);
  // The heights add up in a 70-point row: 15 above, 40 for the stack, 15 below. The left edge
  // hangs on the badge, so moving or widening the badge shifts the stack.
  anchor(*buttonStack, topAnchor(), nameLabel->rightAnchor(), bottomAnchor(), rightAnchor(), 15, stackMargin_, 15,
         stackMargin_, 0, 40);

  // Behind the button's own image; placed from the button's width at build time, which is 0
  // because nothing is laid out yet: the counter sits over the image's right part.
  chatButton->insertSubview(messageCountLabel, 0);
  messageCountLabel->setFrame({chatButton->frame().width() + 25, -10, 30, 30});
}

// The values are copied once, so a later change to the record shows only after another call. Every
// view is written even for a null record, which clears what a reused row showed before.
void KivRosterTableViewCell::setUserData(std::shared_ptr<KivParticipantModelObject> record) {
  userData_ = std::move(record);
  const auto* r = userData_.get();
  nameLabel->setText(initials(r ? r->name : std::nullopt));
  audioButton->setSelected(r && r->isAudioMuted);
  videoButton->setSelected(r && r->isVideoMuted);
  const int64_t count = r ? r->chatCount : 0;
  messageCountLabel->setHidden(count < 1);
  messageCountLabel->setText(std::to_string(count));
}

// Walks the fixed order, with `position` counting the buttons already settled at the front of the
// stack. From all four to video and disconnect: audio is removed, video is then already at 0, chat
// is removed, disconnect is already at 1, and nothing is reinserted.
void KivRosterTableViewCell::showButtons(bool audio, bool video, bool chat, bool disconnect) {
  const std::pair<const std::shared_ptr<ui::Button>*, bool> wanted[] = {
      {&audioButton, audio}, {&videoButton, video}, {&chatButton, chat}, {&disconnectButton, disconnect}};
  size_t position = 0;
  for (const auto& [button, show] : wanted) {
    if (show) {
      // Read afresh for each button, because earlier passes may have inserted or removed entries.
      const auto& arranged = buttonStack->arrangedSubviews();
      if (position >= arranged.size() || arranged[position] != *button) buttonStack->insertArrangedSubview(*button, position);
      ++position;
    } else if ((*button)->superview()) {
      (*button)->removeFromSuperview();  // leaves the arrangement too
    }
  }
  buttonStack->setNeedsLayout();
}

bool KivRosterTableViewCell::isShowing(const ui::Button& button) const {
  if (button.superview().get() != buttonStack.get()) return false;
  for (const auto& view : buttonStack->arrangedSubviews())
    if (view.get() == &button) return true;
  return false;
}

// Read from the record at the time of the call. An empty result can also mean a record whose id is
// itself empty.
std::string KivRosterTableViewCell::rowClientId() const {
  return userData_ && userData_->clientId ? *userData_->clientId : std::string();
}

}  // namespace kiv
