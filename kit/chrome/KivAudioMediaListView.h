#pragma once
// The audio device picker: a dimmed full-screen overlay holding a small rounded table with one
// row per device. Flipping a row's switch selects that device; tapping the dimmed background
// closes the picker. The call view grows it to its bounds, reveals the table (alpha 1) 0.7 s
// after opening and shrinks it away again.
#include <memory>
#include <string>
#include <vector>

#include "kit/chrome/KivAudioMediaDelegate.h"
#include "kit/common/KivPanelView.h"
#include "kit/chrome/KivMediaDelegate.h"
#include "ui/table/TableView.h"

namespace kiv {

class KivAudioMediaModel;

class KivAudioMediaListView : public KivPanelView,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public KivAudioMediaDelegate {
 public:
  static constexpr double rowHeight = 70;

  // Stores the delegate and the entries, starts with a zero frame, turns grey (alpha 0.7),
  // installs the background tap and builds the table 0.1 s later.
  static std::shared_ptr<KivAudioMediaListView> create(std::weak_ptr<KivMediaDelegate> delegate,
                                                       std::vector<std::shared_ptr<KivAudioMediaModel>> entries);
  // A picker restored from an archive: "cellId", no delegate, no table, no entries, no setup.
  static std::shared_ptr<KivAudioMediaListView> createFromArchive();

  // --- Fields, in declaration order ---
  std::string cellId = "cellId";
  std::weak_ptr<KivMediaDelegate> delegate;
  // listView: the picker's table (KivPanelView).
  std::vector<std::shared_ptr<KivAudioMediaModel>> audioMediaOptions;

  // The table: 350 high above four entries, else 72 per entry; 370 wide on a picker wider than
  // 400, else the picker's width - 30; centred, transparent until the call view reveals it.
  void createListView();
  // Tap action of the overlay.
  void tapToHideAudioViewView();
  // Tells the delegate the list closed, then removes the table at once.
  void hideAudioList();

  // Table data source and delegate: one section, a row per entry, 70 points each.
  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  double heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplay(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;

  std::string className() const override { return "KivAudioMediaListView"; }

 protected:
  // Made only through create().
  KivAudioMediaListView();
  void buildContents() override { createListView(); }
  void backdropTapped() override { tapToHideAudioViewView(); }

 private:
  std::shared_ptr<KivAudioMediaListView> self();
};

}  // namespace kiv
