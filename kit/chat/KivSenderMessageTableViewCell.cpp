#include "kit/chat/KivSenderMessageTableViewCell.h"

#include <glib.h>

#include <algorithm>

#include "kit/common/KivInitials.h"
#include "kit/settings/KivChatModel.h"
#include "ui/controls/DateFormatter.h"
#include "ui/controls/Font.h"
#include "ui/controls/TextLayout.h"
#include "ui/layout/Constraint.h"

namespace kiv {
namespace {

const ui::DateFormatter& timeFormatter() {
  static const ui::DateFormatter formatter("HH:mm");
  return formatter;
}

// The initials disc's and the time's looks (and so the way their texts are measured).
void styleDisc(ui::Label& label) {
  label.setTextColor(ui::Color::white());
  label.setFont(ui::Font::boldSystemFont(20));
  label.setTextAlignment(ui::TextAlignment::center);
  label.setBackgroundColor(ui::Color::darkGray());
  label.setClipsToBounds(true);
  label.setCornerRadius(30);
}

void styleTime(ui::Label& label) {
  label.setTextColor(ui::Color::darkGray());
  label.setFont(ui::Font::systemFont(12));
  label.setTextAlignment(ui::TextAlignment::left);
  label.setBackgroundColor(ui::Color::clear());
  label.setNumberOfLines(0);
}

std::string timeOf(const KivChatModel& chat) {
  return chat.date ? timeFormatter().stringFromDate(*chat.date) : std::string();
}

}  // namespace

std::shared_ptr<KivSenderMessageTableViewCell> KivSenderMessageTableViewCell::create(ui::CellStyle style,
                                                                                     const std::string& reuseIdentifier) {
  auto cell = std::shared_ptr<KivSenderMessageTableViewCell>(new KivSenderMessageTableViewCell(style, reuseIdentifier));
  cell->buildSubviews();
  return cell;
}

KivSenderMessageTableViewCell::KivSenderMessageTableViewCell(ui::CellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

KivSenderMessageTableViewCell::~KivSenderMessageTableViewCell() = default;

void KivSenderMessageTableViewCell::buildSubviews() {
  nameLabel = ui::Label::create();
  styleDisc(*nameLabel);

  Message = ui::Label::create();
  Message->setTextColor(ui::Color::black());
  Message->setFont(ui::Font::systemFont(14));
  Message->setTextAlignment(ui::TextAlignment::left);
  Message->setBackgroundColor(ui::Color::clear());
  Message->setNumberOfLines(0);
  // The panel measures row heights with word wrapping; the label wraps the same way.
  Message->setLineBreakMode(ui::LineBreakMode::byWordWrapping);

  date = ui::Label::create();
  styleTime(*date);

  holderView = ui::StackView::create();
  holderView->setClipsToBounds(true);
  holderView->setCornerRadius(8);

  const auto& content = contentView();
  content->addSubview(nameLabel);
  content->addSubview(holderView);
  // Plain subviews, placed by constraints rather than arranged by the stack.
  holderView->addSubview(date);
  holderView->addSubview(Message);
}

void KivSenderMessageTableViewCell::measureLabelsAhead(const KivChatModel& chat) {
  // Labels styled as a row's, outside any view; never destroyed, as the text cache is not.
  static const auto* disc = new std::shared_ptr<ui::Label>([] {
    auto label = ui::Label::create();
    styleDisc(*label);
    return label;
  }());
  static const auto* time = new std::shared_ptr<ui::Label>([] {
    auto label = ui::Label::create();
    styleTime(*label);
    return label;
  }());
  (*disc)->setText(chat.senderName ? initials(*chat.senderName) : std::string());
  (*disc)->intrinsicContentSize();
  (*time)->setText(timeOf(chat));
  (*time)->intrinsicContentSize();
}

std::string KivSenderMessageTableViewCell::shownText(std::string_view message) {
  if (message.size() <= shownBytes) return std::string(message);
  // The start, repaired where it is not UTF-8, then cut before the last user-perceived character
  // it holds (which may continue past the cut). A start that is one character throughout (a base
  // with thousands of marks) is cut between code points instead.
  std::string start = ui::TextLayout::validUtf8(message.substr(0, shownBytes));
  if (start.size() > shownBytes) start.resize(shownBytes);
  const char* end = g_utf8_find_prev_char(start.c_str(), start.c_str() + start.size());
  if (end) start.resize(static_cast<size_t>(end - start.c_str()));  // drop a character the cut may have split
  const size_t whole = ui::TextLayout::byteLengthWithoutLastCharacter(start);
  if (whole > 0) start.resize(whole);
  return start + cutNotice;
}

double KivSenderMessageTableViewCell::bubbleWidth(size_t characters, bool sent) {
  const double n = static_cast<double>(characters);
  if (characters <= 10) return 120;
  if (characters <= 25) return 10 * n;
  if (characters <= 39) return 8 * n;
  if (characters == 40) return sent ? 320 : 300;
  return 300;
}

std::string KivSenderMessageTableViewCell::initials(std::string_view senderName) {
  return KivInitials::of(senderName);
}

void KivSenderMessageTableViewCell::setChatSendData(std::shared_ptr<KivChatModel> record) {
  chatSendData_ = std::move(record);
  if (!chatSendData_) {
    clearLayout();
    nameLabel->setText({});
    date->setText({});
    Message->setText({});
    return;
  }
  const KivChatModel& chat = *chatSendData_;
  nameLabel->setText(chat.senderName ? initials(*chat.senderName) : std::string());
  date->setText(timeOf(chat));
  Message->setText(chat.message ? shownText(*chat.message) : std::string());
  if (chat.messageType == MessageType::send) {
    layoutSentMessage();
  } else {
    layoutReceivedMessage();
  }
}

void KivSenderMessageTableViewCell::clearLayout() {
  ui::Constraint::deactivate(layout_);
  layout_.clear();
  discSide_ = bubbleSide_ = bubbleWidth_ = dateLeft_ = dateRight_ = messageLeft_ = messageRight_ = nullptr;
}

void KivSenderMessageTableViewCell::layoutSentMessage() { applyLayout(true); }

void KivSenderMessageTableViewCell::layoutReceivedMessage() { applyLayout(false); }

void KivSenderMessageTableViewCell::applyLayout(bool sent) {
  // The widths step at 41 characters, far below what a row cuts, so the shown text gives the width
  // of the whole message.
  const double width = bubbleWidth(ui::TextLayout::characterCount(Message->text()), sent);
  // The text's natural size is asked for at the width it gets, the one the panel measured the
  // row at: one layout of the text serves the height rule, the constraints and the drawing.
  Message->setPreferredMaxLayoutWidth(width - messageHorizontalInset);
  holderView->setBackgroundColor(sent ? ui::Color::lightGray().withAlpha(0.8) : ui::Color::darkGray().withAlpha(0.8));
  // The text's leading gap is 10 on the sent side and 20 on the received side, its trailing gap
  // the other one: the wider gap faces the disc.
  const double textLeft = sent ? 10 : 20;
  const double textRight = sent ? 20 : 10;

  if (!layout_.empty()) {
    // A reused row: the layout of the record before is made into this one's in place. On the same
    // side only the bubble's width differs; on the other side the disc's and the bubble's side
    // pins are replaced and the text's gaps change. The engine then edits what it solved instead
    // of building the row's layout again from nothing.
    bubbleWidth_->setConstant(width);
    if (sent != laidOutSent_) {
      ui::Constraint::deactivate({discSide_, bubbleSide_});
      auto replace = [this](std::shared_ptr<ui::Constraint>& old, std::shared_ptr<ui::Constraint> replacement) {
        std::replace(layout_.begin(), layout_.end(), old, replacement);
        old = std::move(replacement);
      };
      replace(discSide_, sent ? nameLabel->rightAnchor().constraintEqualTo(rightAnchor(), -10)
                              : nameLabel->leftAnchor().constraintEqualTo(leftAnchor(), 10));
      replace(bubbleSide_, sent ? holderView->rightAnchor().constraintEqualTo(nameLabel->leftAnchor(), -10)
                                : holderView->leftAnchor().constraintEqualTo(nameLabel->rightAnchor(), 10));
      ui::Constraint::activate({discSide_, bubbleSide_});
      for (const auto& c : {dateLeft_, messageLeft_}) c->setConstant(textLeft);
      for (const auto& c : {dateRight_, messageRight_}) c->setConstant(-textRight);
      laidOutSent_ = sent;
    }
    return;
  }

  for (ui::View* v : {static_cast<ui::View*>(nameLabel.get()), static_cast<ui::View*>(holderView.get()),
                      static_cast<ui::View*>(date.get()), static_cast<ui::View*>(Message.get())}) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
  }
  discSide_ = sent ? nameLabel->rightAnchor().constraintEqualTo(rightAnchor(), -10)
                   : nameLabel->leftAnchor().constraintEqualTo(leftAnchor(), 10);
  bubbleSide_ = sent ? holderView->rightAnchor().constraintEqualTo(nameLabel->leftAnchor(), -10)
                     : holderView->leftAnchor().constraintEqualTo(nameLabel->rightAnchor(), 10);
  bubbleWidth_ = holderView->widthAnchor().constraintEqualToConstant(width);
  dateLeft_ = date->leftAnchor().constraintEqualTo(holderView->leftAnchor(), textLeft);
  dateRight_ = date->rightAnchor().constraintEqualTo(holderView->rightAnchor(), -textRight);
  messageLeft_ = Message->leftAnchor().constraintEqualTo(holderView->leftAnchor(), textLeft);
  messageRight_ = Message->rightAnchor().constraintEqualTo(holderView->rightAnchor(), -textRight);
  layout_ = {nameLabel->topAnchor().constraintEqualTo(topAnchor(), 5),
             discSide_,
             nameLabel->widthAnchor().constraintEqualToConstant(60),
             nameLabel->heightAnchor().constraintEqualToConstant(60),

             holderView->topAnchor().constraintEqualTo(topAnchor(), 5),
             holderView->bottomAnchor().constraintEqualTo(bottomAnchor(), -5),
             bubbleSide_,
             bubbleWidth_,

             date->topAnchor().constraintEqualTo(holderView->topAnchor(), 5),
             dateLeft_,
             date->bottomAnchor().constraintEqualTo(Message->topAnchor(), -5),
             dateRight_,
             date->heightAnchor().constraintEqualToConstant(20),

             // The message's top follows from the time's bottom above (5 points below it); a
             // second pin of the same edge to the time's bottom could not hold at once with it.
             messageLeft_,
             Message->bottomAnchor().constraintEqualTo(holderView->bottomAnchor(), -5),
             messageRight_};
  laidOutSent_ = sent;
  ui::Constraint::activate(layout_);
}

}  // namespace kiv
