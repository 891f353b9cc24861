#pragma once
// One row of the floor-request panel: the requester's name and either Accept and Deny (the
// request waits) or Release (the floor is granted). The buttons report on touch-down to the
// row's delegate (the panel) with the request's client id; a row whose delegate is gone, that
// shows no request, or whose request has no client id, reports nothing.
//
// Rows are reused: assigning a request (setReqData) chooses the buttons afresh every time.
#include <memory>
#include <string>

#include "kit/floor/KivFloorRequestDelegate.h"
#include "ui/controls/Button.h"
#include "ui/controls/Label.h"
#include "ui/table/TableViewCell.h"

namespace kiv {

class KivRequestModel;

class KivRequestTableViewCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<KivRequestTableViewCell> create(ui::CellStyle style, const std::string& reuseIdentifier);
  // A row restored from an archive is not supported (rows are built in code by the table).

  // --- Fields, in declaration order ---
  std::weak_ptr<KivFloorRequestDelegate> delegate;  // the panel
  const std::shared_ptr<KivRequestModel>& reqData() const { return reqData_; }
  // Stores the request and configures the row: its name, and Release alone for an "accepted"
  // request, Accept and Deny for any other status (or none). A null request shows an empty
  // name with Accept and Deny.
  void setReqData(std::shared_ptr<KivRequestModel> request);
  std::shared_ptr<ui::Label> nameLabel;
  std::shared_ptr<ui::Button> acceptButton;
  std::shared_ptr<ui::Button> denyButton;
  std::shared_ptr<ui::Button> releaseButton;

  // Touch-down actions of the three buttons.
  void acceptFloorRequest();
  void denyFloorRequest();
  void releaseFloorRequest();

  // Insets the content view by 5 points left and right and 1 point top and bottom.
  void layoutSubviews() override;
  std::string className() const override { return "KivRequestTableViewCell"; }

 protected:
  // Made only through create().
  KivRequestTableViewCell(ui::CellStyle style, std::string reuseIdentifier);

 private:
  void setUpRow();
  // The request's client id, or none (with a debug line naming the action) when the row cannot
  // report.
  std::optional<std::string> reportableId(const char* action) const;

  std::shared_ptr<KivRequestModel> reqData_;
};

}  // namespace kiv
