#include "ui/controls/TextView.h"

#include "ui/controls/Keyboard.h"
#include "ui/core/Log.h"
#include "ui/core/Window.h"

namespace ui {
namespace {

// The one first responder. The raw pointer lets a dying first responder recognise itself after
// its weak references have expired.
std::weak_ptr<TextView> gFirstResponder;
const TextView* gFirstResponderRaw = nullptr;

// The size the keyboard was last shown for.
Size lastKeyboardHostSize() {
  Rect last = Keyboard::shared().frame();
  return {last.width(), last.maxY()};
}

}  // namespace

std::shared_ptr<TextView> TextView::create() { return std::shared_ptr<TextView>(new TextView()); }

TextView::TextView() {
  style_.font = Font::systemFont(12);  // the platform's text view default
  style_.numberOfLines = 0;
  style_.lineBreakMode = LineBreakMode::byWordWrapping;
}

TextView::~TextView() {
  if (gFirstResponderRaw == this) {
    // Going away while editing: the keyboard goes too. The delegate is not told (this object is
    // half destroyed).
    gFirstResponder.reset();
    gFirstResponderRaw = nullptr;
    if (auto window = editingWindow_.lock()) window->setKeyboardFrame(std::nullopt);
    Keyboard::shared().hide(lastKeyboardHostSize());
  }
}

void TextView::setText(std::string text) { text_ = std::move(text); }

void TextView::setEditable(bool editable) {
  editable_ = editable;
  if (!editable_ && isFirstResponder()) resignFirstResponder();
}

std::shared_ptr<TextView> TextView::currentFirstResponder() { return gFirstResponder.lock(); }

bool TextView::isFirstResponder() const { return gFirstResponderRaw == this && !gFirstResponder.expired(); }

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!editable_) {
    log::debug("text view: not editable, cannot become first responder");
    return false;
  }
  if (!window()) {
    log::debug("text view: not in a window, cannot become first responder");
    return false;
  }
  auto self = std::static_pointer_cast<TextView>(shared_from_this());
  auto previous = gFirstResponder.lock();
  gFirstResponder = self;
  gFirstResponderRaw = this;
  if (previous && previous.get() != this) {
    // The keyboard stays up while the first responder changes; only the old view hears the end.
    if (auto d = previous->delegate_.lock()) d->textViewDidEndEditing(*previous);
  }
  if (auto d = delegate_.lock()) d->textViewDidBeginEditing(*this);
  // The delegate may have made another view first responder, or removed this one.
  if (!isFirstResponder()) return false;
  const Size windowSize = this->window()->bounds().size;
  // The window is the root of this view's tree (not shared only when made outside create()).
  if (auto window = std::dynamic_pointer_cast<Window>(root()->weak_from_this().lock())) {
    editingWindow_ = window;
    window->setFirstResponder(self);
    window->setKeyboardFrame(Keyboard::shownFrame(windowSize));
  }
  Keyboard::shared().show(windowSize);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return false;
  auto self = std::static_pointer_cast<TextView>(shared_from_this());  // alive through the calls below
  gFirstResponder.reset();
  gFirstResponderRaw = nullptr;
  // The window it edited in, even when the view has just left it.
  auto window = editingWindow_.lock();
  editingWindow_.reset();
  Size host = window ? window->bounds().size : lastKeyboardHostSize();
  if (window && window->firstResponder().get() == this) {
    window->setFirstResponder({});
    window->setKeyboardFrame(std::nullopt);
  }
  if (auto d = delegate_.lock()) d->textViewDidEndEditing(*this);
  if (!gFirstResponder.lock()) Keyboard::shared().hide(host);
  return true;
}

void TextView::insertText(const std::string& text) {
  if (!isFirstResponder() || !editable_) {
    log::debug("text view: typing ignored, not editing");
    return;
  }
  if (text.empty()) return;
  text_ += TextLayout::validUtf8(text);
  notifyChange();
}

void TextView::deleteBackward() {
  if (!isFirstResponder() || !editable_) {
    log::debug("text view: delete ignored, not editing");
    return;
  }
  if (text_.empty()) return;
  text_.resize(TextLayout::byteLengthWithoutLastCharacter(text_));
  notifyChange();
}

void TextView::notifyChange() {
  if (auto d = delegate_.lock()) d->textViewDidChange(*this);
}

namespace {
EdgeInsets textInsets(const EdgeInsets& content) {
  const EdgeInsets& c = TextView::kTextContainerInset;
  return {content.top + c.top, content.left + c.left, content.bottom + c.bottom, content.right + c.right};
}
}  // namespace

Size TextView::sizeThatFits(Size size) const {
  const EdgeInsets insets = textInsets(contentInset_);
  const double horizontal = insets.left + insets.right;
  const double vertical = insets.top + insets.bottom;
  double width = size.width > 0 ? std::max(1.0, size.width - horizontal) : 0;
  // An empty text view is still one line high.
  Size text = TextLayout::measure(text_.empty() ? std::string_view(" ") : std::string_view(text_), style_, width);
  return {text.width + horizontal, text.height + vertical};
}

void TextView::drawText(cairo_t* cr, const Rect& rect) const {
  TextLayout::draw(cr, text_, style_, textColor_, rect.inset(textInsets(contentInset_)), TextVerticalAlignment::top);
}

void TextView::touchEnded(Point inSelf) {
  if (pointInside(inSelf)) becomeFirstResponder();
}

void TextView::didMoveToWindow() {
  View::didMoveToWindow();
  if (!window() && isFirstResponder()) resignFirstResponder();
}

}  // namespace ui
