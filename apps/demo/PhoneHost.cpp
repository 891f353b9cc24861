/*
 * Hosts a call view in a window and, once told that the call ended or failed, replaces it with a
 * plain end screen. Both delegate callbacks count the event, log it if there is a log, and meet in
 * showEndScreen, which does its work later from the main queue. The window and the call view are
 * held weakly, so this object keeps neither alive. simToken and rotatePhone are free functions
 * that use none of that state.
 */
#include "apps/demo/PhoneHost.h"

#include <cctype>
#include <cstdio>

#include "apps/demo/SdkLog.h"
#include "kit/core/KivVideoViewClass.h"
#include "ui/controls/Font.h"
#include "ui/controls/Keyboard.h"
#include "ui/controls/Label.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"

namespace kiv::demo {
namespace {

// The first text under `key` among the objects of an SDK payload array.
std::string firstText(const std::optional<nlohmann::json>& payload, const char* key) {
  if (!payload || !payload->is_array()) return {};
  // Items without the key, or with a non-string value there, are skipped, but an empty string
  // counts as found and ends the search.
  for (const auto& item : *payload)
    if (item.is_object() && item.contains(key) && item[key].is_string()) return item[key].get<std::string>();
  return {};
}

}  // namespace

std::shared_ptr<KivVideoViewClass> PhoneHost::host(const std::shared_ptr<ui::Window>& window, const std::string& token) {
  // shared_from_this() needs the PhoneHost to be owned by a shared_ptr already; on a stack object
  // it throws.
  auto call = KivVideoViewClass::create(token, shared_from_this());
  call->setFrame(window->bounds());
  call->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  window->addSubview(call);
  attach(window, call);
  return call;
}

void PhoneHost::disconnectWithResponse(const std::optional<nlohmann::json>& response) {
  ++disconnects;
  if (log_) log_->add(SdkLog::Kind::host, "disconnectWithResponse", response ? response->dump() : "(none)");
  std::string detail = "disconnectWithResponse";
  // Only the first item is read, and each test guards the next, since get<std::string>() throws on
  // another type. [{"msg":"Bye"}] gives "disconnectWithResponse: Bye".
  if (response && response->is_array() && !response->empty() && (*response)[0].is_object() &&
      (*response)[0].contains("msg") && (*response)[0]["msg"].is_string())
    detail += ": " + (*response)[0]["msg"].get<std::string>();
  showEndScreen("Call ended", detail);
}

void PhoneHost::connectErrorWithReason(const std::optional<nlohmann::json>& reason) {
  ++errors;
  lastError = reason ? reason->dump() : "(none)";
  lastErrorText = firstText(reason, "desc");
  // "msg" is tried only after the whole array gave no "desc" text, so [{"msg":"A"},{"desc":"B"}]
  // yields "B".
  if (lastErrorText.empty()) lastErrorText = firstText(reason, "msg");
  if (log_) log_->add(SdkLog::Kind::host, "connectErrorWithReason", lastError);
  showEndScreen("Could not join", "connectErrorWithReason");
}

void PhoneHost::showEndScreen(const std::string& title, const std::string& detail) {
  // The strings are captured by value because the callers' locals are gone when this runs. The
  // weak pointers are locked only then: without a window nothing is shown, without a call view
  // only the removal is skipped.
  ui::asyncAfter(kEndScreenDelay, ui::weakly(shared_from_this(), [title, detail](PhoneHost& host) {
                   auto window = host.window_.lock();
                   if (!window) return;
                   if (auto call = host.call_.lock()) call->removeFromSuperview();
                   auto screen = ui::View::create();
                   screen->setFrame(window->bounds());
                   screen->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
                   screen->setBackgroundColor(ui::Color::rgba(0.11, 0.12, 0.16));
                   const double w = window->bounds().width();
                   // In a 390 by 844 window mid is 422: the heading spans y 372 to 412 and the
                   // detail 422 to 482, both 350 wide.
                   const double mid = window->bounds().height() / 2;
                   auto heading = ui::Label::create();
                   heading->setText(title);
                   heading->setFont(ui::Font::boldSystemFont(28));
                   heading->setTextColor(ui::Color::white());
                   heading->setTextAlignment(ui::TextAlignment::center);
                   heading->setFrame({20, mid - 50, w - 40, 40});
                   auto line = ui::Label::create();
                   line->setText("The app was told: " + detail);
                   line->setFont(ui::Font::systemFont(15));
                   line->setTextColor(ui::Color::white(0.8));
                   line->setTextAlignment(ui::TextAlignment::center);
                   line->setNumberOfLines(0);
                   line->setFrame({20, mid, w - 40, 60});
                   screen->addSubview(heading);
                   screen->addSubview(line);
                   window->addSubview(screen);
                 }));
}

std::string simToken(const std::string& simName, const std::string& role, const std::string& name) {
  std::string encoded;
  // Room for '%', two hex digits and the terminating null.
  char buf[4];
  // Unsigned, because a negative char is invalid for isalnum and would print as more than two hex
  // digits. In UTF-8 "Zoë K" becomes "Zo%C3%AB+K"; a literal '+' becomes "%2B", distinct from a
  // space.
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      encoded += static_cast<char>(c);
    } else if (c == ' ') {
      encoded += '+';
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      encoded += buf;
    }
  }
  return "sim:" + simName + "?role=" + role + "&name=" + encoded;
}

void rotatePhone(ui::Window& window, ui::View& call, bool landscape) {
  // Rotating comes first, so the bounds read below are those of the turned window.
  window.rotate(landscape);
  call.setFrame(window.bounds());
  // The system's keyboard turns with the screen and says where it is now, as it does when it
  // comes up.
  auto& keyboard = ui::Keyboard::shared();
  if (keyboard.isVisible() && window.keyboardFrame()) {
    const ui::Size size = window.bounds().size;
    window.setKeyboardFrame(ui::Keyboard::shownFrame(size));
    keyboard.show(size);
  }
}

}  // namespace kiv::demo
