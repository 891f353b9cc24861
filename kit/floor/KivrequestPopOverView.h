#pragma once
// The moderator's floor-request panel: a dimmed backdrop (grey, alpha 0.7) over the whole call
// view with a centred, rounded table of raised hands, one 50-point row per request (Accept and
// Deny while it waits, Release once granted). The table is 250 points high above five requests
// (it then scrolls), else 50 per request; 370 points wide on a panel wider than 400, else the
// panel's width - 30.
//
// The panel keeps its own list of the requests (the call view's request objects, in chunks that
// a copy shares with the list it was copied from until either changes) and follows what the
// call view tells it: appended, refreshed and removed requests. It never changes the
// list on a touch: rows report here, and the panel passes each touch on to its delegate (the
// call view), whose SDK call is answered later. A tap on the backdrop, or the list becoming
// empty, closes the panel: the delegate is told (when alive) and the table leaves the panel.
// A closed panel still keeps its list in step, but shows nothing and never asks to close again.
#include <memory>
#include <string>
#include <vector>

#include "kit/common/KivChunkedList.h"
#include "kit/common/KivPanelView.h"
#include "kit/common/KivSpareRows.h"
#include "kit/floor/KivFloorRequestDelegate.h"
#include "kit/floor/KivRequestPopOverDelegates.h"
#include "kit/settings/KivRequestModel.h"
#include "ui/table/TableView.h"

namespace ui {
class Constraint;
}

namespace kiv {

class KivrequestPopOverView : public KivPanelView,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public KivFloorRequestDelegate {
 public:
  static constexpr double rowHeight = 50;
  // The table's height for a number of requests: 250 above 5, else 50 per request.
  static double listHeight(size_t requestCount);
  // The table's width in a panel that wide: 370 above 400 points, else the width - 30.
  static double listWidth(double panelWidth);

  // Stores the requests (the same objects) and the weak delegate, starts with a zero frame and
  // sets itself up: grey backdrop at alpha 0.7, the closing tap, and the table 0.1 s later
  // (transparent until its owner reveals it).
  static std::shared_ptr<KivrequestPopOverView> create(std::vector<std::shared_ptr<KivRequestModel>> requests,
                                                       std::weak_ptr<KivRequestPopOverDelegates> delegate);
  // The same for the call view's placed copy of its list: the panel's list is a copy of it, which
  // shares its chunks instead of taking every request again.
  using List = KivChunkedList<KivRequestModel, &KivRequestModel::clientID>;
  static std::shared_ptr<KivrequestPopOverView> create(const List& requests,
                                                       std::weak_ptr<KivRequestPopOverDelegates> delegate);
  // A bare panel restored from an archive: no requests, no tap, no table.
  static std::shared_ptr<KivrequestPopOverView> createFromArchive();

  // --- Fields, in declaration order ---
  const std::string cellId = "cellId";
  std::weak_ptr<KivRequestPopOverDelegates> delegate;
  // listView: the panel's table (KivPanelView).
  // Found by client id through the hashes its chunks keep; compares equal to a deque or vector
  // holding the same requests in the same order.
  List requestsList;
  // Rows a closed request panel left, taken up before new ones are made (set by the call view).
  std::shared_ptr<KivSpareRows> spareRows;

  // Appends each request and inserts its row at the end (fade), then resizes the table (also
  // for an empty array).
  void appendRequests(const std::vector<std::shared_ptr<KivRequestModel>>& requests);
  // The first request of that client: "approved" makes it "accepted" in place and reloads its
  // row; any other word removes it and its row. No such request: no change. Then the closing
  // rule: resize while requests remain, else close.
  void refreshRequest(const std::string& clientId, const std::string& status);
  // Removes every request of that client and their rows, then the closing rule.
  void removeRequest(const std::string& clientId);

  // Builds the table (run 0.1 s after creation, once the owner has sized the panel).
  void createListView();
  // The table's height for the current list; it keeps its width and stays centred.
  void resizeListView();
  // Backdrop tap: tells the delegate to close (when alive) and takes the table out.
  void tapToHideView();
  bool isClosed() const { return isConcealed(); }

  // --- Table data source and delegate ---
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplay(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;

  // --- Row reports, forwarded to the delegate with the same id ---
  void floorRequestAccepted(const std::string& clientID) override;
  void floorRequestDenied(const std::string& clientID) override;
  void floorRequestReleased(const std::string& clientID) override;

  std::string className() const override { return "KivrequestPopOverView"; }

 protected:
  // Made only through create().
  KivrequestPopOverView();
  void buildContents() override { createListView(); }
  void backdropTapped() override { tapToHideView(); }

 private:
  void applyClosingRule();
  void close();
  std::shared_ptr<KivrequestPopOverView> self();

  std::shared_ptr<ui::Constraint> listHeight_;
};

}  // namespace kiv
