#pragma once
// An editable text view (the platform's UITextView), as the chat input uses it: text, colour,
// font, insets and keyboard settings, a delegate told of begin, change and end of editing, and
// first-responder handling that shows and hides the keyboard (ui/controls/Keyboard.h).
//
// Only one text view is first responder at a time: becoming first responder makes the previous
// one resign. becomeFirstResponder() fails (returns false) when the view is not in a window or
// is not editable. A first responder that leaves its window resigns.
//
// Typing is simulated as the keyboard does it: insertText() and deleteBackward() edit at the end
// of the text and tell the delegate textViewDidChange. setText() from code tells nobody.
//
// Touches: a text view tracks its own touches (so a tap recogniser above it does not fire for
// them): a touch that ends inside it makes it first responder.
#include <cairo.h>

#include <memory>
#include <string>

#include "ui/controls/TextLayout.h"
#include "ui/core/View.h"

namespace ui {

class TextView;
class Window;

class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual void textViewDidEndEditing(TextView&) {}
  virtual void textViewDidChange(TextView&) {}
};

enum class KeyboardAppearance { standard, dark, light };  // standard = the platform's default
enum class ReturnKeyType { standard, go, google, join, next, route, search, send, done };

class TextView : public View {
 public:
  static std::shared_ptr<TextView> create();
  ~TextView() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  const Font& font() const { return style_.font; }
  void setFont(const Font& font) { style_.font = font; }
  TextAlignment textAlignment() const { return style_.alignment; }
  void setTextAlignment(TextAlignment alignment) { style_.alignment = alignment; }
  // Wrapped at the bounds' width less the insets, unlimited lines.
  const TextStyle& textStyle() const { return style_; }
  // Space kept between the content area and the text (the platform's text container inset and
  // line fragment padding).
  static constexpr EdgeInsets kTextContainerInset{8, 5, 8, 5};

  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets insets) { contentInset_ = insets; }
  EdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
  void setScrollIndicatorInsets(EdgeInsets insets) { scrollIndicatorInsets_ = insets; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
  KeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
  void setKeyboardAppearance(KeyboardAppearance appearance) { keyboardAppearance_ = appearance; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);

  std::weak_ptr<TextViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Becomes first responder: the delegate hears textViewDidBeginEditing and the keyboard shows.
  // Already first responder: true, nothing happens again.
  bool becomeFirstResponder();
  // Resigns: the delegate hears textViewDidEndEditing and the keyboard hides. Not first
  // responder: false, nothing happens.
  bool resignFirstResponder() override;
  bool isFirstResponder() const override;
  // The text view that is first responder now, if any.
  static std::shared_ptr<TextView> currentFirstResponder();

  // Keyboard input; ignored (with a debug line) unless the view is first responder and editable.
  void insertText(const std::string& text);
  void deleteBackward();  // removes the last user-perceived character

  // The size of the text wrapped at `size.width` less the insets, plus the insets (content inset
  // and text container inset). An empty text view is one line high.
  Size sizeThatFits(Size size) const override;
  // Draws the text from the top of `rect` (usually the bounds) inset as above. For the renderer.
  void drawText(cairo_t* cr, const Rect& rect) const;

  bool handlesTouchesItself() const override { return isUserInteractionEnabled(); }
  void touchEnded(Point inSelf) override;
  void didMoveToWindow() override;

  std::string className() const override { return "TextView"; }

 protected:
  // Made only through create() (or a subclass's).
  TextView();

 private:
  void notifyChange();
  std::string text_;
  TextStyle style_;
  Color textColor_ = Color::black();
  EdgeInsets contentInset_;
  EdgeInsets scrollIndicatorInsets_;
  bool scrollsToTop_ = true;
  bool editable_ = true;
  KeyboardAppearance keyboardAppearance_ = KeyboardAppearance::standard;
  ReturnKeyType returnKeyType_ = ReturnKeyType::standard;
  std::weak_ptr<TextViewDelegate> delegate_;
  std::weak_ptr<Window> editingWindow_;  // while first responder
};

}  // namespace ui
