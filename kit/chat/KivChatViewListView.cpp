#include "kit/chat/KivChatViewListView.h"

#include <glib.h>

#include <algorithm>
#include <any>
#include <array>
#include <chrono>
#include <cmath>

#include "kit/chat/KivSenderMessageTableViewCell.h"
#include "kit/common/KivPanelTransition.h"
#include "kit/settings/KivChatModel.h"
#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "ui/controls/Font.h"
#include "ui/controls/TextLayout.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/layout/Constraint.h"

namespace kiv {
namespace {

constexpr double kRowExtra = 50;         // row height = text height + 50
constexpr double kTableWidthInset = 110;  // text measured at most this much narrower than the table

// Measuring and estimating share this one style, so both work from the same font. It has to match
// the font the cell draws with, or measured heights stop fitting the text.
const ui::TextStyle& messageStyle() {
  static const ui::TextStyle style{ui::Font::systemFont(14), 0, ui::LineBreakMode::byWordWrapping,
                                   ui::TextAlignment::left};
  return style;
}

// The width the message text gets in its row: its bubble's less the text's insets, but never
// wider than the row-height rule's width, so that the measured height always holds the text.
double messageWidth(bool sent, double tableWidth, size_t characters) {
  const double inBubble =
      KivSenderMessageTableViewCell::bubbleWidth(characters, sent) - KivSenderMessageTableViewCell::messageHorizontalInset;
  return std::max(1.0, std::min(tableWidth - kTableWidthInset, inBubble));
}

}  // namespace

// Only work that needs no shared pointer to the panel happens here. shared_from_this cannot be
// used during construction, so the gesture, delegates and button actions are wired later through
// self().
KivChatViewListView::KivChatViewListView()
    : textView(ui::TextView::create()),
      sendButton(ui::Button::create(ui::ButtonType::custom)),
      backBTN(ui::Button::create(ui::ButtonType::custom)) {
  textView->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  textView->setBackgroundColor(ui::Color::white());  // the platform's text views are white unless told otherwise
  textView->setScrollIndicatorInsets({10, 0, 10, 8});
  textView->setContentInset(ui::EdgeInsets::zero());
  textView->setScrollsToTop(false);
  textView->setUserInteractionEnabled(true);
  textView->setFont(ui::Font::systemFont(14));
  textView->setKeyboardAppearance(ui::KeyboardAppearance::standard);
  textView->setReturnKeyType(ui::ReturnKeyType::standard);
  textView->setText(placeholderText);
  // This colour is the placeholder flag, not just a look. Changing it here means changing each
  // comparison with light gray below, or the placeholder could be sent as a message.
  textView->setTextColor(ui::Color::lightGray());

  sendButton->setTitle("Send", ui::ControlState::normal);
  sendButton->setBackgroundColor(ui::Color::green());
  sendButton->setTitleColor(ui::Color::black(), ui::ControlState::normal);
  sendButton->titleLabel()->setFont(ui::Font::systemFont(13));
  sendButton->setEnabled(false);
  sendButton->setAlpha(0.7);

  backBTN->setAlpha(0);
}

// The panel must already be owned by a shared_ptr when this is called, or shared_from_this throws.
std::shared_ptr<KivChatViewListView> KivChatViewListView::self() {
  return std::static_pointer_cast<KivChatViewListView>(shared_from_this());
}

std::shared_ptr<KivChatViewListView> KivChatViewListView::create(KivChatKey clientID,
                                                                 std::weak_ptr<KivChatViewDelegate> delegate) {
  auto panel = std::shared_ptr<KivChatViewListView>(new KivChatViewListView());
  panel->clientID = std::move(clientID);
  panel->delegate = std::move(delegate);
  panel->setUp();
  return panel;
}

std::shared_ptr<KivChatViewListView> KivChatViewListView::createFromArchive() {
  return std::shared_ptr<KivChatViewListView>(new KivChatViewListView());
}

void KivChatViewListView::setUp() {
  backBTN->setImage(loadImage("backBtn"), ui::ControlState::normal);
  setUpPanel();
}

std::vector<std::shared_ptr<ui::View>> KivChatViewListView::contents() const {
  if (!listView) return {};
  return {listView, optionView, backBTN};
}

void KivChatViewListView::layoutChatView() {
  if (isConcealed() || listView) return;  // closed before the layout step was due, or done
  // In this order: the constraints of each part relate to the parts made before it.
  makeTableAndInputArea();
  fillInputArea();
  observeKeyboard();
  placeBackButton();
  // What the platform's next display pass would do: the new parts get their frames now.
  layoutIfNeeded();
  prefetchFirstRows();
}

void KivChatViewListView::prefetchFirstRows() {
  // The rows appear when the opening ends, in a frame that measures the texts of the screen of
  // rows it shows (laying a text out is most of that frame's work). The conversation opens at its
  // first message, so those rows are known now: measuring them here, in this step's frame, leaves
  // the texts laid out in the text cache for that frame, at the width the table asks for. Only
  // the cache is touched; what the panel shows is still filled in when the opening ends.
  if (!clientID.clientId() && !clientID.isGroup()) return;
  const auto stored = KivSetting::shared().getChat(clientID);
  const ui::Rect table = listView->bounds();
  if (table.width() <= 0) return;
  const double screen = table.height() - listView->contentInset().top;
  double filled = 0;
  for (size_t row = 0; row < stored.size() && filled < screen; ++row) {
    if (!stored[row]) {
      filled += kRowExtra;
      continue;
    }
    filled += rowHeight(*stored[row], table.width());
    KivSenderMessageTableViewCell::measureLabelsAhead(*stored[row]);
  }
}

void KivChatViewListView::makeTableAndInputArea() {
  const ui::Rect area = bounds();
  auto me = self();
  listView = ui::TableView::create({area.x(), area.y(), area.width(), area.height() - 60}, ui::TableViewStyle::grouped);
  addSubview(listView);
  listView->setAlpha(0);  // shown by reveal, when the call view's opening finishes
  listView->setBackgroundColor(ui::Color::white());
  listView->setContentInset({20, 0, 0, 0});
  listView->setSeparatorStyle(ui::SeparatorStyle::none);
  listView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(std::shared_ptr<ui::TableViewDataSource>(me)));
  listView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(std::shared_ptr<ui::TableViewDelegate>(me)));
  listView->registerCell(cellId, [spare = spareRows](const std::string& id) -> std::shared_ptr<ui::TableViewCell> {
    if (spare) {
      if (auto row = spare->take<KivSenderMessageTableViewCell>(id)) return row;
    }
    return KivSenderMessageTableViewCell::create(ui::CellStyle::default_, id);
  });

  optionView = ui::View::create();
  optionView->setFrame({area.x(), listView->frame().height() + 5, area.width() - 5, inputAreaHeight});
  optionView->setBackgroundColor(ui::Color::darkGray());
  optionView->setClipsToBounds(true);
  optionView->setAlpha(0);
  optionView->setBorderWidth(1);
  optionView->setBorderColor(ui::Color::darkGray());
  optionView->setCornerRadius(8);
  addSubview(optionView);

  listView->setTranslatesAutoresizingMaskIntoConstraints(false);
  optionView->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto& safe = safeAreaLayoutGuide();
  ui::Constraint::activate({listView->topAnchor().constraintEqualTo(safe.topAnchor(), 1),
                            listView->leadingAnchor().constraintEqualTo(safe.leadingAnchor(), 1),
                            listView->trailingAnchor().constraintEqualTo(safe.trailingAnchor(), 1),
                            listView->bottomAnchor().constraintEqualTo(optionView->topAnchor())});
  // The table's bottom already fixes the input area's top; pinning that edge once more, 1 point
  // lower, could never hold together with it, so the input area's top follows from the table.
  optionButtomCons = optionView->bottomAnchor().constraintEqualTo(safe.bottomAnchor(), 5);
  ui::Constraint::activate({optionView->leadingAnchor().constraintEqualTo(safe.leadingAnchor(), 1),
                            optionView->trailingAnchor().constraintEqualTo(safe.trailingAnchor(), 1),
                            optionButtomCons, optionView->heightAnchor().constraintEqualToConstant(inputAreaHeight)});
}

void KivChatViewListView::fillInputArea() {
  auto me = self();
  optionView->addSubview(textView);
  textView->setClipsToBounds(true);
  textView->setCornerRadius(8);
  textView->setDelegate(std::weak_ptr<ui::TextViewDelegate>(std::shared_ptr<ui::TextViewDelegate>(me)));
  textView->setTranslatesAutoresizingMaskIntoConstraints(false);
  ui::Constraint::activate({textView->topAnchor().constraintEqualTo(optionView->topAnchor(), 10),
                            textView->leftAnchor().constraintEqualTo(optionView->leftAnchor(), 10),
                            textView->bottomAnchor().constraintEqualTo(optionView->bottomAnchor(), -10),
                            textView->heightAnchor().constraintEqualToConstant(38)});

  optionView->addSubview(sendButton);
  sendButton->setClipsToBounds(true);
  sendButton->setCornerRadius(8);
  sendButton->setBorderWidth(1);
  sendButton->setBorderColor(ui::Color::darkGray());
  sendButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  ui::Constraint::activate({sendButton->topAnchor().constraintEqualTo(optionView->topAnchor(), 10),
                            sendButton->leftAnchor().constraintEqualTo(textView->rightAnchor(), 10),
                            sendButton->bottomAnchor().constraintEqualTo(optionView->bottomAnchor(), -10),
                            sendButton->rightAnchor().constraintEqualTo(optionView->rightAnchor(), -10),
                            sendButton->widthAnchor().constraintEqualToConstant(65),
                            sendButton->heightAnchor().constraintEqualToConstant(38)});
  sendButton->addTarget(std::weak_ptr<const void>(me), "sendMessage", ui::ControlEvent::touchDown,
                        ui::weakly(me, [](KivChatViewListView& panel, ui::Control&) { panel.sendMessage(); }));
}

void KivChatViewListView::observeKeyboard() {
  auto me = self();
  auto& center = ui::NotificationCenter::defaultCenter();
  keyboardSubscriptions_.push_back(center.addObserver(
      std::weak_ptr<const void>(me), ui::UIKeyboardWillShowNotification,
      ui::weakly(me, [](KivChatViewListView& panel, const ui::Notification& n) {
        panel.handleKeyboardWillShowWithNotification(n);
      })));
  keyboardSubscriptions_.push_back(center.addObserver(
      std::weak_ptr<const void>(me), ui::UIKeyboardWillHideNotification,
      ui::weakly(me, [](KivChatViewListView& panel, const ui::Notification& n) {
        panel.handleKeyboardWillHideWithNotification(n);
      })));
}

void KivChatViewListView::placeBackButton() {
  auto me = self();
  auto& safe = safeAreaLayoutGuide();
  addSubview(backBTN);
  backBTN->setTranslatesAutoresizingMaskIntoConstraints(false);
  ui::Constraint::activate({backBTN->topAnchor().constraintEqualTo(safe.topAnchor(), 10),
                            backBTN->leftAnchor().constraintEqualTo(leftAnchor(), 10),
                            backBTN->widthAnchor().constraintEqualToConstant(30),
                            backBTN->heightAnchor().constraintEqualToConstant(30)});
  bringSubviewToFront(backBTN.get());
  backBTN->addTarget(std::weak_ptr<const void>(me), "tapToNatigateBack", ui::ControlEvent::touchDown,
                     ui::weakly(me, [](KivChatViewListView& panel, ui::Control&) { panel.tapToNatigateBack(); }));
}

// --- Actions ---

void KivChatViewListView::tapToHideView() { textView->endEditing(true); }

void KivChatViewListView::tapToNatigateBack() {
  if (auto d = delegate.lock()) d->closeChatView();
  conceal();
}

void KivChatViewListView::sendMessage() {
  // These are the same two conditions that enable the button, checked again so that a call from
  // elsewhere cannot send the placeholder or blank text. Typed text that happens to equal the
  // placeholder still goes out, since only the colour is compared.
  if (textView->textColor() == ui::Color::lightGray() || !hasVisibleText(textView->text())) {
    ui::log::debug("chat panel: nothing to send");
    return;
  }
  auto record = KivChatModel::create();
  record->message = textView->text();
  record->senderName = "M E";
  record->date = std::chrono::system_clock::now();
  record->messageType = MessageType::send;
  if (clientID.isGroup()) {
    // The record is stored before the delegate is told, and storing does not depend on the
    // delegate. If the delegate is gone, the message is still saved and shown in the list.
    KivSetting::shared().saveGroupChatData(record);
    if (auto d = delegate.lock()) d->sendGroupMessage(record);
  } else if (!clientID.clientId()) {
    // A panel with no conversation (restored from an archive) has nobody to send to.
    ui::log::debug("chat panel: no conversation to send in");
    return;
  } else {
    // The recipient must be filled in before saving and sending, as both are handed this same
    // record.
    record->senderID = *clientID.clientId();
    KivSetting::shared().savePrivateChat(record);
    if (auto d = delegate.lock()) d->sendPrivateMessage(record);
  }

  // The list must grow before the row is inserted, because the table asks numberOfRowsInSection
  // for the new count. With three records already there, the new one is at index 3, which is size
  // 4 less 1.
  chatList.push_back(record);
  if (listView) {
    listView->beginUpdates();
    listView->insertRows({ui::IndexPath(static_cast<int>(chatList.size()) - 1, 0)}, ui::RowAnimation::fade);
    listView->endUpdates();
    scrollToLastRow();
  }
  // The text is cleared but its colour stays, so the user can type on without the placeholder
  // returning. The button is then refreshed explicitly and goes disabled, since empty text has
  // nothing visible.
  textView->setText({});
  updateSendButton();
}

// Adds a record to the display only: it neither saves it nor calls the delegate, so the caller
// sees to that. Before the table exists the record just waits in chatList, and the table finds it
// there when it first asks for rows.
void KivChatViewListView::appendMessage(const std::shared_ptr<KivChatModel>& record) {
  if (!record) {
    ui::log::debug("chat panel: appendMessage without a record, ignored");
    return;
  }
  chatList.push_back(record);
  if (!listView) return;
  const ui::IndexPath last(static_cast<int>(chatList.size()) - 1, 0);
  listView->beginUpdates();
  listView->insertRows({last}, ui::RowAnimation::right);
  listView->endUpdates();
  listView->scrollToRow(last, ui::ScrollPosition::bottom, true);
}

// The caller must have checked listView. An empty table is left alone, as its last row would be
// index -1.
void KivChatViewListView::scrollToLastRow() {
  const int rows = listView->numberOfRows(0);
  if (rows > 0) listView->scrollToRow(ui::IndexPath(rows - 1, 0), ui::ScrollPosition::bottom, true);
}

// --- Keyboard ---

bool KivChatViewListView::inputAreaOnPanel() const { return optionView && optionView->superview().get() == this; }

// Replaces the input area's bottom constraint, inside the spring block so that the change is part
// of the animation. The block holds the panel weakly and does nothing if the panel has gone by the
// time it runs.
void KivChatViewListView::moveInputArea(std::shared_ptr<ui::Constraint> replacement) {
  std::weak_ptr<KivChatViewListView> weak = self();
  panelSpring(0.25, [weak, replacement = std::move(replacement)] {
    auto panel = weak.lock();
    if (!panel) return;
    // The old constraint goes off before the new one comes on. Both pin the same bottom edge, so
    // having them active together would ask for two positions at once.
    if (panel->optionButtomCons) panel->optionButtomCons->setActive(false);
    panel->optionButtomCons = replacement;
    replacement->setActive(true);
  });
  // The block asks for no layout pass of its own; the input area takes its new place at the
  // next pass, which the platform runs before the next touch. So does this.
  layoutIfNeeded();
}

void KivChatViewListView::handleKeyboardWillShowWithNotification(const ui::Notification& notification) {
  if (!inputAreaOnPanel()) return;
  const ui::Rect* frame = nullptr;
  if (notification.userInfo) {
    if (auto it = notification.userInfo->find(ui::UIKeyboardFrameEndUserInfoKey); it != notification.userInfo->end()) {
      // The pointer form of any_cast gives null instead of throwing when the value is not a Rect,
      // so a wrong type ends in the same ignored case as a missing key.
      frame = std::any_cast<ui::Rect>(&it->second);
    }
  }
  if (!frame) {
    ui::log::debug("chat panel: keyboard will show without an end frame, ignored");
    return;
  }
  // A keyboard 300 points high puts the input area's bottom 300 points above the panel's own
  // bottom edge. The safe area is not used here because the height is measured from that edge.
  moveInputArea(optionView->bottomAnchor().constraintEqualTo(bottomAnchor(), -frame->height()));
  if (listView) scrollToLastRow();
}

void KivChatViewListView::handleKeyboardWillHideWithNotification(const ui::Notification& /*notification*/) {
  if (!inputAreaOnPanel()) return;
  // Restores the same anchor and 5-point offset that layoutChatView started with; the two places
  // must stay equal or the area would settle elsewhere after the first keyboard use.
  moveInputArea(optionView->bottomAnchor().constraintEqualTo(safeAreaLayoutGuide().bottomAnchor(), 5));
}

// --- Input ---

bool KivChatViewListView::hasVisibleText(const std::string& text) {
  // g_utf8_next_char trusts its input to be valid UTF-8, so the text is repaired before the walk.
  // Text such as " \n" yields false, and " a" yields true at its second character.
  const std::string valid = ui::TextLayout::validUtf8(text);
  for (const char* p = valid.c_str(); *p; p = g_utf8_next_char(p)) {
    if (!g_unichar_isspace(g_utf8_get_char(p))) return true;
  }
  return false;
}

void KivChatViewListView::updateSendButton() {
  const bool enabled = textView->textColor() != ui::Color::lightGray() && hasVisibleText(textView->text());
  sendButton->setEnabled(enabled);
  sendButton->setAlpha(enabled ? 1.0 : 0.7);
}

// Editing starts with an empty black field if the placeholder was showing. Text the user left
// earlier is not gray and is kept.
void KivChatViewListView::textViewDidBeginEditing(ui::TextView& view) {
  if (view.textColor() == ui::Color::lightGray()) {
    view.setText({});
    view.setTextColor(ui::Color::black());
  }
}

void KivChatViewListView::textViewDidEndEditing(ui::TextView& view) {
  // Only truly empty text brings the placeholder back. A few spaces remain as typed, and the
  // button stays disabled for them because hasVisibleText is false.
  if (view.text().empty()) {
    view.setText(placeholderText);
    view.setTextColor(ui::Color::lightGray());
  }
}

void KivChatViewListView::textViewDidChange(ui::TextView& /*view*/) { updateSendButton(); }

// --- Table ---

const KivChatModel* KivChatViewListView::recordAt(const ui::IndexPath& indexPath) const {
  // The sign is tested before the cast to size_t, which would turn a negative row into a huge
  // index. The pointer returned is borrowed from chatList, and callers use it at once.
  if (indexPath.section != 0 || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= chatList.size()) {
    return nullptr;
  }
  return chatList[static_cast<size_t>(indexPath.row)].get();
}

double KivChatViewListView::rowHeight(const KivChatModel& record, double tableWidth) {
  // The row's own text: a very long message is measured as far as the row shows it.
  const std::string text = record.message ? KivSenderMessageTableViewCell::shownText(*record.message) : std::string();
  const double width =
      messageWidth(record.messageType == MessageType::send, tableWidth, ui::TextLayout::characterCount(text));
  return ui::TextLayout::measure(text, messageStyle(), width).height + kRowExtra;
}

double KivChatViewListView::estimatedRowHeight(const KivChatModel& record, double tableWidth) {
  const size_t bytes = record.message ? record.message->size() : 0;
  return estimatedRowHeight(bytes, record.messageType == MessageType::send, tableWidth);
}

double KivChatViewListView::estimatedRowHeight(size_t messageBytes, bool sent, double tableWidth) {
  static const double lineHeight = std::ceil(messageStyle().font.lineHeight());
  // Bytes stand in for characters, about 8 points each at 14 points: no text is analysed.
  const size_t bytes = std::min(messageBytes, KivSenderMessageTableViewCell::shownBytes);
  const double width = messageWidth(sent, tableWidth, bytes);
  const double lines = std::max(1.0, std::ceil(static_cast<double>(bytes) * 8.0 / width));
  return lines * lineHeight + kRowExtra;
}

int KivChatViewListView::numberOfRowsInSection(ui::TableView& /*tableView*/, int section) {
  return section == 0 ? static_cast<int>(chatList.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> KivChatViewListView::cellForRowAt(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellAs<KivSenderMessageTableViewCell>(cellId, indexPath);
  // If the typed dequeue gives nothing, the plain cell is returned so that the table still gets
  // one from the same identifier.
  if (!cell) return tableView.dequeueReusableCell(cellId, indexPath);
  cell->setSelectionStyle(ui::CellSelectionStyle::none);
  if (recordAt(indexPath)) {
    // recordAt gives a bare pointer, good for the range check, but the cell is handed the shared
    // pointer from the list.
    cell->setChatSendData(chatList[static_cast<size_t>(indexPath.row)]);
  } else {
    ui::log::debug("chat panel: no record for row {}", indexPath.row);
    cell->setChatSendData(nullptr);
  }
  return cell;
}

double KivChatViewListView::heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const KivChatModel* record = recordAt(indexPath);
  // A row with no record falls back to the fixed extra of 50 points, and the estimate below uses
  // the same fallback so the two agree.
  return record ? rowHeight(*record, tableView.bounds().width()) : kRowExtra;
}

double KivChatViewListView::estimatedHeightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const auto summaries = chatList.summaries();
  if (indexPath.section != 0 || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= summaries.size()) {
    return kRowExtra;
  }
  const KivChatRowSummary::type summary = summaries[static_cast<size_t>(indexPath.row)];
  if (summary == KivChatRowSummary::none) return kRowExtra;  // no record
  return estimatedRowHeight(KivChatRowSummary::bytes(summary), KivChatRowSummary::sent(summary),
                            tableView.bounds().width());
}

void KivChatViewListView::estimatedHeightsForRows(ui::TableView& tableView, int section, int firstRow,
                                                  std::span<double> out) {
  // The rows' summaries lie packed beside the records (taken when they were stored), so a long
  // conversation is estimated without reading its records.
  const auto summaries = chatList.summaries();
  const long first = std::max(0L, static_cast<long>(firstRow));
  const long end = std::min(static_cast<long>(firstRow) + static_cast<long>(out.size()),
                            static_cast<long>(summaries.size()));
  if (section != 0 || first >= end) {
    std::fill(out.begin(), out.end(), kRowExtra);  // rows without a record
    return;
  }
  // Rows before the first record and after the last have none.
  std::fill(out.begin(), out.begin() + (first - firstRow), kRowExtra);
  std::fill(out.begin() + (end - firstRow), out.end(), kRowExtra);
  const double width = tableView.bounds().width();
  // The estimate of every kind of summary (the bytes a row shows, and the direction), worked out
  // once per request; a pass over the summaries then only looks them up.
  constexpr size_t kShown = KivSenderMessageTableViewCell::shownBytes;
  std::array<double, 2 * (kShown + 1)> byKind;
  for (size_t bytes = 0; bytes <= kShown; ++bytes) {
    byKind[2 * bytes] = estimatedRowHeight(bytes, false, width);
    byKind[2 * bytes + 1] = estimatedRowHeight(bytes, true, width);
  }
  double* to = out.data() + (first - firstRow);
  for (const KivChatRowSummary::type summary : summaries.subspan(static_cast<size_t>(first), static_cast<size_t>(end - first))) {
    const size_t bytes = std::min(KivChatRowSummary::bytes(summary), kShown);
    const double estimate = byKind[2 * bytes + (KivChatRowSummary::sent(summary) ? 1 : 0)];
    *to++ = summary == KivChatRowSummary::none ? kRowExtra : estimate;
  }
}

void KivChatViewListView::willDisplay(ui::TableView& /*tableView*/, ui::TableViewCell& cell,
                                      const ui::IndexPath& /*indexPath*/) {
  // A clear cell lets the table's white background show around the bubble.
  cell.setBackgroundColor(ui::Color::clear());
}

}  // namespace kiv
