#pragma once
// One row of the audio device picker: the device name and a switch that is on for the device in
// use, on a white card (corner radius 8) inset into the grey table.
#include <memory>
#include <string>

#include "kit/chrome/KivAudioMediaDelegate.h"
#include "ui/controls/Label.h"
#include "ui/controls/Switch.h"
#include "ui/table/TableViewCell.h"

namespace kiv {

class KivAudioMediaModel;

class KivAudioMediaTableViewCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<KivAudioMediaTableViewCell> create(ui::CellStyle style, const std::string& reuseIdentifier);

  // --- Fields, in declaration order ---
  std::weak_ptr<KivAudioMediaDelegate> delegate;  // the picker, set when the row is handed out
  std::shared_ptr<KivAudioMediaModel> audioData;  // the row's entry
  std::shared_ptr<ui::Label> nameLabel;
  std::shared_ptr<ui::Switch> menuSwitch;

  // Name label text = the entry's mediaName; switch on exactly when the entry is selected.
  void configureRow();
  // Value-changed action of the switch: any change selects the row's device, reported to the
  // picker's delegate. Ignored without an entry or without a live picker.
  void switchAction();

  // Insets the content view by 5 (top, left, right) and 2 (bottom).
  void layoutSubviews() override;
  void prepareForReuse() override;
  std::string className() const override { return "KivAudioMediaTableViewCell"; }

 protected:
  // Made only through create().
  KivAudioMediaTableViewCell(ui::CellStyle style, std::string reuseIdentifier);

 private:
  void setUp();
};

}  // namespace kiv
