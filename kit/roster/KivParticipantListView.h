#pragma once
// The participant list panel: a grey overlay that the call view slides in from the left edge,
// holding a grouped table with two sections, "Moderator's" (records whose role is "moderator")
// and "Participant's" (role "participant"), one 70-point row per record in list order under a
// 40-point header that shows the section's count. Records with any other role (or none) stay in
// participantList but are shown in neither section.
//
// While open the panel follows the roster notifications ("UserUpdate", "userConnected",
// "userDisconnected"); a tap on the panel away from a row's buttons closes it, and so does a
// row's chat button (which then asks the call view for the private chat). Once closed it no
// longer observes anything and never changes again. Rows report their buttons here; the panel
// passes them on to its delegate, and every delegate call is skipped when the delegate is gone.
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/common/KivPanelView.h"
#include "kit/common/KivSpareRows.h"
#include "kit/roster/KivModeratorDelegate.h"
#include "kit/roster/KivParticipantDelegate.h"
#include "kit/roster/KivParticipantViewDelegate.h"
#include "kit/roster/KivRosterRows.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "ui/controls/Label.h"
#include "ui/core/NotificationCenter.h"
#include "ui/table/TableView.h"

namespace kiv {

class KivParticipantModelObject;

class KivParticipantListView : public KivPanelView,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public KivParticipantDelegate,
                               public KivModeratorDelegate {
 public:
  static constexpr double rowHeight = 70;
  static constexpr double headerHeight = 40;
  // Section of a role: 0 for "moderator", 1 for "participant", none for anything else.
  static std::optional<int> sectionOf(const std::optional<std::string>& role);

  // Stores the roster (the same record objects), the weak delegate, the viewer's role and own
  // client id; starts with a zero frame, turns grey (alpha 0.7), installs the closing tap,
  // observes the three roster notifications and builds the table 0.1 s later (transparent until
  // showListView).
  static std::shared_ptr<KivParticipantListView> create(
      std::deque<std::shared_ptr<KivParticipantModelObject>> participants,
      std::weak_ptr<KivParticipantViewDelegate> delegate, std::optional<std::string> userRole,
      std::optional<std::string> clientID);
  // The same from rows placed already (the call view's copy of its roster, kept in step with
  // it): the panel takes a copy, which shares the rows' storage until either side changes, and
  // shows each record in the section the rows placed it in.
  static std::shared_ptr<KivParticipantListView> createWithRows(const KivRosterRows& participants,
                                                                std::weak_ptr<KivParticipantViewDelegate> delegate,
                                                                std::optional<std::string> userRole,
                                                                std::optional<std::string> clientID);
  // A panel restored from an archive: default fields (no list, no role, no table), no set-up.
  static std::shared_ptr<KivParticipantListView> createFromArchive();

  // --- Fields, in declaration order ---
  const std::string cellId = "cellId";
  std::weak_ptr<KivParticipantViewDelegate> delegate;
  // Rows a closed panel left (the call view's), taken up by this panel's table before it makes
  // new ones; none when null.
  std::shared_ptr<KivSpareRows> spareRows;
  // listView: the panel's table (KivPanelView).
  // The panel's copy of the roster, grown and shrunk by the notifications, each record placed in
  // its section (it compares equal to a list of records holding the same records in the same
  // order). Read it; the panel's table follows it and does not expect others to change it.
  KivRosterRows participantList;
  std::optional<std::string> userRole;
  std::shared_ptr<ui::Label> titleLBL;  // the last section header's label built
  std::optional<std::string> clientID;

  // Whether the panel still follows the roster notifications (not yet closed).
  bool isObserving() const { return !isConcealed(); }
  // Shows `roster` afresh: the list, both sections and the table (without animation). For a
  // roster that changed in ways the notifications did not tell in order.
  void reload(const std::deque<std::shared_ptr<KivParticipantModelObject>>& roster);

  // Makes the table fully opaque; nothing before the table exists.
  void showListView() { reveal(); }
  // Tap action of the panel.
  void tapToHideView();
  // Tells the delegate to close the panel, stops observing, fades the table out over 0.5 s and
  // then removes it.
  void hideView();

  // Where the call view's roster held a record that is about to be announced as gone: the panel
  // looks there first (its list follows the roster, so it mostly holds the record at the same
  // place), and reads its whole list only when it does not.
  void noteDeparture(const KivParticipantModelObject* record, size_t position) { departureHint_ = {record, position}; }

  // Notification handlers; an object that is not a participant record is ignored.
  void updateCellWithNotification(const ui::Notification& notification);
  void newUserConnectedWithNotification(const ui::Notification& notification);
  void userDisconnectedWithNotification(const ui::Notification& notification);

  // The records shown in a section, in list order (empty for a section that does not exist).
  KivRosterRows::Section sectionRecords(int section) const { return participantList.section(section); }
  // "<count> Moderator's" / "<count> Participant's".
  std::string headerTitle(int section) const;
  // Whether a record is the viewer's own (equal client ids; two missing ids count as equal).
  bool isOwnRecord(const KivParticipantModelObject& record) const;
  bool isModeratorViewer() const { return userRole == "moderator"; }

  // --- Table data source and delegate ---
  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplay(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  // No estimates of its own: every row counts with the table's until its height is asked.
  void estimatedHeightsForRows(ui::TableView& tableView, int section, int firstRow, std::span<double> out) override;
  bool estimatedHeightIsUniform(ui::TableView& tableView, int section, double& height) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView, int section) override;
  double heightForHeaderInSection(ui::TableView& tableView, int section) override;

  // --- Row reports (KivParticipantDelegate, KivModeratorDelegate) ---
  void audioButtonTapped(const std::string& clientId, bool isSelected) override;
  void videoButtonTapped(const std::string& clientId, bool isSelected) override;
  // Closes the panel (delegate, observation, 0.5 s fade of the table) and, 0.5 s after the fade,
  // asks the delegate for the private chat with that client.
  void chatButtonTapped(const std::string& clientId) override;
  // Passed on; the panel stays open.
  void disconnectButtonTapped(const std::string& clientId) override;

  std::string className() const override { return "KivParticipantListView"; }

 protected:
  // Made only through create().
  KivParticipantListView();
  void buildContents() override { createListView(); }
  void backdropTapped() override { tapToHideView(); }

 private:
  void setUp();
  void createListView();
  // Stops following the roster and fades the table out over 0.5 s; then runs `then` (may be
  // empty).
  void close(std::function<void()> then);
  void refreshHeader(int section);
  std::shared_ptr<KivParticipantListView> self();

  std::pair<const KivParticipantModelObject*, size_t> departureHint_{nullptr, 0};
  std::array<std::weak_ptr<ui::Label>, 2> headerLabels_;
  std::vector<ui::Subscription> rosterSubscriptions_;  // ended on closing
};

}  // namespace kiv
