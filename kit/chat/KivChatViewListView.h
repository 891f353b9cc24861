#pragma once
// The chat screen: a grey panel laid over the whole call view that shows one conversation (the
// group chat, or the private chat with one participant) as a table of message rows, with a text
// input, a "Send" button and a back button.
//
// The call view creates a new panel at each opening, slides it in, then fills chatList and makes
// the table, the input area and the back button visible. The layout step runs 0.1 s after
// creation, once the call view has sized the panel; before it the panel has no table and no input
// area. What the user sends is stored in the settings store's chat store (in the group
// conversation or under the recipient's client id), shown as a new row and reported to the
// delegate; the record is stored and shown whether or not a delegate is there to send it.
// Received messages for the conversation shown arrive through appendMessage.
//
// The input area follows the keyboard (its will-show and will-hide notifications) while it is
// on the panel; once back has removed it, keyboard notifications change nothing. Main thread
// only.
#include <memory>
#include <string>
#include <vector>

#include "kit/chat/KivChatViewDelegate.h"
#include "kit/common/KivPanelView.h"
#include "kit/common/KivSpareRows.h"
#include "ui/controls/Button.h"
#include "ui/controls/TextView.h"
#include "ui/core/NotificationCenter.h"
#include "kit/settings/KivChatKey.h"
#include "kit/settings/KivSetting.h"
#include "kit/settings/KivSharedList.h"
#include "ui/table/TableView.h"

namespace ui {
class Constraint;
}  // namespace ui

namespace kiv {

class KivChatModel;

class KivChatViewListView : public KivPanelView,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ui::TextViewDelegate {
 public:
  // The input's placeholder, shown in light grey while the input is empty and not being edited.
  static inline const std::string placeholderText = "Enter Message";
  static constexpr double inputAreaHeight = 58;

  // A panel for the conversation `clientID` (the group, or a participant's private one)
  // reporting to `delegate`: zero frame, grey background, a tap that ends editing, and the
  // layout step 0.1 s later.
  static std::shared_ptr<KivChatViewListView> create(KivChatKey clientID, std::weak_ptr<KivChatViewDelegate> delegate);
  // A panel restored from an archive: initial values, no conversation key, no delegate, no
  // layout step (it never gets a table or an input area).
  static std::shared_ptr<KivChatViewListView> createFromArchive();

  // --- Fields, in declaration order ---
  const std::string cellId = "cellId";
  // listView: the message table (KivPanelView), made by the layout step
  std::shared_ptr<ui::View> optionView;                 // the input area, made by the layout step
  std::shared_ptr<ui::Constraint> optionButtomCons;     // places the input area's bottom edge
  KivSetting::ChatList chatList;  // the records shown, one per row
  KivChatKey clientID = KivChatKey::none();  // none only for a panel from an archive
  std::shared_ptr<ui::TextView> textView;
  std::shared_ptr<ui::Button> sendButton;
  std::shared_ptr<ui::Button> backBTN;
  std::weak_ptr<KivChatViewDelegate> delegate;
  // Rows a closed panel left (the call view's), taken up by this panel's table before it makes
  // new ones; none when null.
  std::shared_ptr<KivSpareRows> spareRows;

  // One more record at the end, sliding in from the right, scrolled into view. A null record is
  // ignored. Before the layout step the record is only added to chatList.
  void appendMessage(const std::shared_ptr<KivChatModel>& record);

  // --- Actions ---
  void tapToHideView();      // ends editing: the keyboard hides
  void tapToNatigateBack();  // tells the delegate, then takes out the table, input area and back button
  // Stores, shows and reports the input as a sent message, then clears the input. An input that
  // holds only blanks (or the placeholder) sends nothing, as the disabled button does.
  void sendMessage();
  void handleKeyboardWillShowWithNotification(const ui::Notification& notification);
  void handleKeyboardWillHideWithNotification(const ui::Notification& notification);

  // The height of the row showing `record` in a table `tableWidth` wide: the message text wrapped
  // at the width its bubble gives it (never wider than tableWidth - 110), plus 50.
  static double rowHeight(const KivChatModel& record, double tableWidth);
  // A cheap estimate of the same, measuring nothing: from the message's length in bytes and its
  // direction alone.
  static double estimatedRowHeight(const KivChatModel& record, double tableWidth);
  static double estimatedRowHeight(size_t messageBytes, bool sent, double tableWidth);
  // Whether `text` holds anything besides white space and line breaks.
  static bool hasVisibleText(const std::string& text);

  // --- Table data source and delegate ---
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double estimatedHeightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void estimatedHeightsForRows(ui::TableView& tableView, int section, int firstRow, std::span<double> out) override;
  void willDisplay(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;

  // --- Text view delegate ---
  void textViewDidBeginEditing(ui::TextView& textView) override;
  void textViewDidEndEditing(ui::TextView& textView) override;
  void textViewDidChange(ui::TextView& textView) override;

  std::string className() const override { return "KivChatViewListView"; }

 protected:
  // Made only through create().
  KivChatViewListView();
  void buildContents() override { layoutChatView(); }
  void backdropTapped() override { tapToHideView(); }
  // The table, the input area and the back button, once the layout step has made them.
  std::vector<std::shared_ptr<ui::View>> contents() const override;

 private:
  void setUp();
  // The layout step, part by part: the table above the input area (both transparent until
  // revealed), the input and the send button, the keyboard observation, the back button.
  void layoutChatView();
  void makeTableAndInputArea();
  void fillInputArea();
  void observeKeyboard();
  void placeBackButton();
  // Measures the texts of the conversation's first screen of rows ahead of the frame they appear in.
  void prefetchFirstRows();
  // Replaces optionButtomCons by `replacement` in a 0.25 s spring animation.
  void moveInputArea(std::shared_ptr<ui::Constraint> replacement);
  bool inputAreaOnPanel() const;
  void updateSendButton();
  void scrollToLastRow();
  const KivChatModel* recordAt(const ui::IndexPath& indexPath) const;
  std::shared_ptr<KivChatViewListView> self();

  std::vector<ui::Subscription> keyboardSubscriptions_;
};

}  // namespace kiv
