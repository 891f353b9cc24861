#pragma once
// A push button (the platform's UIButton). Image, title, title colour and background colour are
// kept per state; a state without its own value shows the normal state's. While a selected
// button is highlighted it shows the selected state's values (then the normal ones).
//
// The button holds an image view and a title label as subviews (neither takes touches, so a
// touch on them reaches the button). They are laid out as one centred group, the image on the
// left: the image view is as large as the image, shrunk to fit the bounds, and its content mode
// decides how the image fills it. The current values are exposed for the renderer and tests.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/controls/Control.h"
#include "ui/controls/Image.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Label.h"

namespace ui {

enum class ButtonType { custom, system };

class Button : public Control {
 public:
  static std::shared_ptr<Button> create(ButtonType type = ButtonType::custom);

  ButtonType buttonType() const { return type_; }

  // Per-state values. Setting a value for ControlState::normal also serves every state that has
  // none of its own; setting nullptr / nullopt removes the state's own value.
  void setImage(std::shared_ptr<Image> image, ControlState state = ControlState::normal);
  std::shared_ptr<Image> image(ControlState state) const;  // the state's own value only
  void setTitle(std::optional<std::string> title, ControlState state = ControlState::normal);
  std::optional<std::string> title(ControlState state) const;
  void setTitleColor(std::optional<Color> color, ControlState state = ControlState::normal);
  std::optional<Color> titleColor(ControlState state) const;
  // A per-state background; the view's own backgroundColor() applies where none is set.
  using View::setBackgroundColor;
  void setBackgroundColor(std::optional<Color> color, ControlState state);
  std::optional<Color> backgroundColor(ControlState state) const;

  // The values for the current state, with the fallbacks above.
  std::shared_ptr<Image> currentImage() const;
  std::optional<std::string> currentTitle() const;
  Color currentTitleColor() const;  // white for custom buttons and blue for system ones by default
  std::optional<Color> currentBackgroundColor() const;

  // The title label (set its font here) and the image view (set its content mode here).
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(EdgeInsets insets);

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  // Image size plus title size (a title adds 6 points above and below), plus the content edge
  // insets; (30, 34) for a button with neither, as on the platform.
  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;

  std::string className() const override { return "Button"; }

 protected:
  // Made only through create() (or a subclass's).
  explicit Button(ButtonType type = ButtonType::custom);
  void boundsSizeDidChange(Size oldSize) override;

 private:
  template <class T>
  using PerState = std::map<ControlState, T>;
  // The value for the current state with its fallbacks, or null when no state in the chain has one.
  template <class T>
  const T* lookup(const PerState<T>& values) const;

  void updateContent();  // pushes the current values into the subviews and lays them out
  void layoutContent();
  Size titleSize() const;

  ButtonType type_;
  PerState<std::shared_ptr<Image>> images_;
  PerState<std::string> titles_;
  PerState<Color> titleColors_;
  PerState<Color> backgroundColors_;
  EdgeInsets contentEdgeInsets_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<Label> titleLabel_;
};

}  // namespace ui
