#pragma once
// One row of the moderator menu: the entry's icon, its name and a switch, on a white rounded
// card inset into the grey table. Flipping the switch reports the row's entry to the row's
// delegate (the panel); a row whose delegate is gone, or that shows no entry, reports nothing.
//
// Rows are reused: assigning an entry (setMenuData) sets the name, the switch (without
// animation and without sending any action) and the icon afresh every time.
#include <memory>
#include <string>

#include "kit/menu/KivMoreDelegate.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Label.h"
#include "ui/controls/Switch.h"
#include "ui/table/TableViewCell.h"

namespace kiv {

class KivMenuOptionObject;

class KivMenuTableViewCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<KivMenuTableViewCell> create(ui::CellStyle style, const std::string& reuseIdentifier);
  // A row restored from an archive is not supported (rows are built in code by the table).

  // The icon's name for an entry: "moderator-mute" / "moderator-unmute", "recording-on" /
  // "recording", "presentorview" / "gridview" by tag and state; none for an entry without a tag.
  static std::optional<std::string> iconName(const KivMenuOptionObject& entry);

  // --- Fields, in declaration order ---
  std::weak_ptr<KivMoreDelegate> delegate;  // the panel
  const std::shared_ptr<KivMenuOptionObject>& menuData() const { return menuData_; }
  // Stores the entry and configures the row. With the kit's bundle missing the icon is left as
  // it was; an entry without a tag, or whose icon file is missing, shows no icon (a reused row
  // never keeps another entry's icon). A null entry shows an empty, switched-off row.
  void setMenuData(std::shared_ptr<KivMenuOptionObject> entry);
  std::shared_ptr<ui::Label> nameLabel;
  std::shared_ptr<ui::ImageView> menuImage;
  std::shared_ptr<ui::Switch> menuSwitch;

  // Value-changed action of the switch.
  void switchAction();

  // Insets the content view by 5 points left and right and 2 points top and bottom.
  void layoutSubviews() override;
  std::string className() const override { return "KivMenuTableViewCell"; }

 protected:
  // Made only through create().
  KivMenuTableViewCell(ui::CellStyle style, std::string reuseIdentifier);

 private:
  void setUpRow();

  std::shared_ptr<KivMenuOptionObject> menuData_;
};

}  // namespace kiv
