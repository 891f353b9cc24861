#pragma once
// The moderator menu panel: a dimmed backdrop (grey, alpha 0.7) over the whole call view with a
// centred, rounded table of the call view's menu entries, one 70-point row per entry (icon,
// name, switch). The table is 350 points high above four entries (it then scrolls), else 70
// per entry; 370 points wide on a panel wider than 400, else the panel's width - 30.
//
// The panel shows the very entry objects the call view holds and never changes them: a flipped
// switch becomes one of the delegate's requests, chosen by the entry's tag, and the entry changes
// only when the call view applies a confirmed state and posts "updateMenu", on which the panel
// reloads the rows of that tag. A switch the SDK never confirms therefore shows the entry's real
// state again at the row's next reload. A tap on the backdrop asks the delegate to close (when
// alive) and takes the table out of the panel.
#include <memory>
#include <string>
#include <vector>

#include "kit/common/KivPanelView.h"
#include "kit/menu/KivMenuViewDelegate.h"
#include "kit/menu/KivMoreDelegate.h"
#include "ui/core/NotificationCenter.h"
#include "ui/table/TableView.h"

namespace kiv {

class KivMenuOptionObject;

class KivMenuView : public KivPanelView,
                    public ui::TableViewDataSource,
                    public ui::TableViewDelegate,
                    public KivMoreDelegate {
 public:
  static constexpr double rowHeight = 70;
  // The table's height for a number of entries: 350 above 4, else 70 per entry.
  static double listHeight(size_t entryCount);
  // The table's width in a panel that wide: 370 above 400 points, else the width - 30.
  static double listWidth(double panelWidth);

  // Stores the entries (the same objects) and the weak delegate, starts with a zero frame and
  // sets itself up: grey backdrop at alpha 0.7, the closing tap, the "updateMenu" observation,
  // and the table 0.1 s later (transparent until its owner reveals it).
  static std::shared_ptr<KivMenuView> create(std::vector<std::shared_ptr<KivMenuOptionObject>> menuOption,
                                             std::weak_ptr<KivMenuViewDelegate> delegate);
  // A bare panel restored from an archive: no entries, no tap, no observation, no table.
  static std::shared_ptr<KivMenuView> createFromArchive();

  // --- Fields, in declaration order ---
  const std::string cellId = "cellId";
  std::weak_ptr<KivMenuViewDelegate> delegate;
  // listView: the panel's table (KivPanelView).
  std::vector<std::shared_ptr<KivMenuOptionObject>> menuOption;

  // Builds the table (run 0.1 s after creation, once the owner has sized the panel).
  void createListView();
  // Backdrop tap: tells the delegate to close (when alive) and takes the table out; a table not
  // built yet is not built any more.
  void tapToHideMenuView();
  // "updateMenu": reloads (fade) every row whose entry has the posted entry's tag (two entries
  // without a tag count as alike). An object that is not an entry, a table not built yet, or one
  // already taken out by the closing tap, is ignored.
  void updateCellWithNotification(const ui::Notification& notification);

  // --- Table data source and delegate ---
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplay(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;

  // --- Row report: recording -> toggleRecording(state), muteRoom -> toggleRoomMute(state), any
  // other tag or none -> switchLayout(!state), where state is the entry's isSelected ---
  void menuSwitchChanged(const std::shared_ptr<KivMenuOptionObject>& menuData) override;

  std::string className() const override { return "KivMenuView"; }

 protected:
  // Made only through create().
  KivMenuView();
  void buildContents() override { createListView(); }
  void backdropTapped() override { tapToHideMenuView(); }

 private:
  void setUp();
  std::shared_ptr<KivMenuView> self();

  ui::Subscription menuSubscription_;  // "updateMenu"
};

}  // namespace kiv
