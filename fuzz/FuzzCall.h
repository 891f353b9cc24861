#pragma once
// What both fuzz targets share: a byte reader over the input, and one call on a phone (fresh main
// queue, notification centre, device, layout engine and settings store; the small SDK stand-in
// installed; a 390 x 844 window holding the call view) that an input drives. Everything is torn
// down when the call goes, so inputs do not leak state into one another.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzSdk.h"
#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "ui/core/Log.h"
#include "ui/core/Window.h"

namespace kiv::fuzzing {

// Reads the input front to back; past the end every read gives zero.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  size_t remaining() const { return empty() ? 0 : size_ - pos_; }
  uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
  // A value in [0, n) (0 when n is 0).
  size_t pick(size_t n) { return n ? byte() % n : 0; }
  bool flag() { return byte() & 1; }
  // Up to the next separator byte (which is consumed) or the end.
  std::string_view until(uint8_t separator);
  // The next `n` bytes (fewer at the end).
  std::string_view take(size_t n);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Bytes read as JSON; when they are not JSON, the bytes themselves as one text value (which may
// then hold anything, invalid UTF-8 included, as a payload built in code could).
nlohmann::json jsonFrom(std::string_view bytes);

class FuzzHost : public KivVideoStateDelegate {
 public:
  void disconnectWithResponse(const std::optional<nlohmann::json>&) override {
    ++disconnects;
    if (onCallEnded) onCallEnded();
  }
  void connectErrorWithReason(const std::optional<nlohmann::json>&) override {
    ++errors;
    if (onCallEnded) onCallEnded();
  }
  size_t disconnects = 0;
  size_t errors = 0;
  // What the host does when told the call ended or failed (a host may take the view down there
  // and then).
  std::function<void()> onCallEnded;
};

// Which panel an input opens before its callbacks arrive.
enum class Panel { none, participants, groupChat, privateChat, menu, requests, audioDevices, count };

class FuzzCall {
 public:
  FuzzCall();
  ~FuzzCall();
  FuzzCall(const FuzzCall&) = delete;
  FuzzCall& operator=(const FuzzCall&) = delete;

  // A new call view on the window (the previous one, if any, is removed and released, unless
  // `keepOthers`: then the views already on the window stay).
  void createView(bool keepOthers = false);
  void releaseView();

  // The room metadata of an ordinary call: the own user "me" (unless left out), a participant
  // "a", a moderator "b", and with hands one approved hand of "a" and one raised hand of "b".
  static nlohmann::json metadata(bool lecture, bool withOwnRecord, bool withHands);
  void connect(const nlohmann::json& metadata);

  // Opens the panel as its button would, and lets the opening animation run.
  void open(Panel panel);
  // Closes the panel that is open (through the panel's own close where it has one).
  void close(Panel panel);

  static void run(double seconds);

  // Every diagnostic line is formatted (and kept until the call ends), so the kit's logging of
  // payloads is exercised too.
  ui::log::ScopedLogCapture log{ui::log::Level::trace};
  FuzzSdk sdk;
  std::shared_ptr<FuzzHost> host = std::make_shared<FuzzHost>();
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<KivVideoViewClass> view;
  // A second call view alive on the same window, when an input asks for one.
  std::shared_ptr<KivVideoViewClass> second;
};

}  // namespace kiv::fuzzing
