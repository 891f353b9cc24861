// kiv-janus-party: one headless phone on a Janus server, a scripted peer of `kiv-demo --backend
// janus` and of the multi-process test. It hosts the kit's call view on the Janus backend with the
// token in the file given, takes commands on standard input and writes what its call view shows
// and hears on standard output, one line each:
//
//   in:  chat TEXT | whisper ID TEXT | muteAudio ID | mute | unmute | raise | grant ID | record |
//        drop ID | leave | frames | video on|off | png PATH
//   out: connected ID | rows N | message SENDERID BROADCAST TEXT | audio MSG | granted |
//        record on | disconnected CAUSE | frames ID=N ... (pictures received from each) |
//        tile ID X Y W H (each remote tile in the PNG, in pixels) then png PATH
//
// It exits 0 once its call has ended (the host heard the disconnect), 1 on a join error. It runs
// where the server's ICE address is reachable ($KIV_JANUS_ICE_IP; inside the harness's namespace).
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "janus/Call.h"
#include "janus/KivJanus.h"
#include "janus/RemoteView.h"
#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivStream.h"
#include "ui/render/Renderer.h"
#include "ui/core/MainQueue.h"

// GLib's first quark block, left behind on purpose, is matched by the "_dl_init" suppression only
// on a full unwind (as in the test support library).
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
// Fontconfig's caches, GLib's constructor block and OpenSSL's per-thread state (GStreamer's DTLS)
// live until exit, and PulseAudio's client drops the context of its failed connection when the
// device monitor asks for audio outputs without a sound server; a leak-checking build should not
// report them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:_dl_init\nleak:libcrypto.so\nleak:libpulse.so\n";
}

namespace {

using nlohmann::json;

void say(const std::string& line) {
  std::cout << line << std::endl;
}

struct Host : kiv::KivVideoStateDelegate {
  bool over = false;
  int status = 0;
  void disconnectWithResponse(const std::optional<json>& r) override {
    std::string cause = r && r->is_array() && !r->empty() ? (*r)[0].value("cause", "") : "";
    say("disconnected " + cause);
    over = true;
  }
  void connectErrorWithReason(const std::optional<json>&) override {
    say("error");
    over = true;
    status = 1;
  }
};

// Sees the room's callbacks beside the kit: the rtc decorator gives the kit a delegate that
// reports and then hands every callback on.
class Spy final : public kiv::KivRoomDelegate {
 public:
  explicit Spy(std::weak_ptr<kiv::KivRoomDelegate> kit) : kit_(std::move(kit)) {}
  void roomDidConnect(const std::shared_ptr<kiv::KivRoom>& r, const kiv::KivPayload& d) override {
    say("connected " + r->clientId().value_or(""));
    if (auto k = kit_.lock()) k->roomDidConnect(r, d);
  }
  void roomDidError(const std::shared_ptr<kiv::KivRoom>& r, const kiv::KivPayload& d) override {
    if (auto k = kit_.lock()) k->roomDidError(r, d);
  }
  void didRoomDisconnect(const kiv::KivPayload& d) override {
    if (auto k = kit_.lock()) k->didRoomDisconnect(d);
  }
  void roomUserDidJoined(const std::shared_ptr<kiv::KivRoom>& r, const kiv::KivPayload& d) override {
    if (auto k = kit_.lock()) k->roomUserDidJoined(r, d);
  }
  void roomUserDidDisconnected(const std::shared_ptr<kiv::KivRoom>& r, const kiv::KivPayload& d) override {
    if (auto k = kit_.lock()) k->roomUserDidDisconnected(r, d);
  }
  void roomDidMessageReceived(const std::shared_ptr<kiv::KivRoom>& r, const kiv::KivPayload& d) override {
    if (d && d->is_array() && !d->empty())
      say("message " + (*d)[0].value("senderId", "") + " " + ((*d)[0].value("broadcast", false) ? "1" : "0") + " " +
          (*d)[0].value("message", ""));
    if (auto k = kit_.lock()) k->roomDidMessageReceived(r, d);
  }
  void didAudioEvents(const kiv::KivPayload& d) override {
    if (d && d->is_object()) say("audio " + d->value("msg", ""));
    if (auto k = kit_.lock()) k->didAudioEvents(d);
  }
  void didGrantedFloorRequest(const kiv::KivPayload& d) override {
    say("granted");
    if (auto k = kit_.lock()) k->didGrantedFloorRequest(d);
  }
  void roomRecordOn(const kiv::KivPayload& d) override {
    say("record on");
    if (auto k = kit_.lock()) k->roomRecordOn(d);
  }
  void didFloorRequestReceived(const kiv::KivPayload& d) override {
    if (auto k = kit_.lock()) k->didFloorRequestReceived(d);
  }
  void roomDidActiveTalkerView(const std::shared_ptr<kiv::KivRoom>& r, const std::shared_ptr<ui::View>& v) override {
    if (auto k = kit_.lock()) k->roomDidActiveTalkerView(r, v);
  }
  void roomDidAddedStream(const std::shared_ptr<kiv::KivRoom>& r, const std::shared_ptr<kiv::KivStream>& s) override {
    if (auto k = kit_.lock()) k->roomDidAddedStream(r, s);
  }
  void roomDidPublishStream(const std::shared_ptr<kiv::KivRoom>& r, const std::shared_ptr<kiv::KivStream>& s) override {
    if (auto k = kit_.lock()) k->roomDidPublishStream(r, s);
  }

 private:
  std::weak_ptr<kiv::KivRoomDelegate> kit_;
};

class SpyRtc final : public kiv::KivRtc {
 public:
  explicit SpyRtc(std::shared_ptr<kiv::KivRtc> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<kiv::KivStream> joinRoom(const std::string& token, std::weak_ptr<kiv::KivRoomDelegate> delegate,
                                           const json& publish, const json& room, const kiv::KivPayload& advance) override {
    spy_ = std::make_shared<Spy>(std::move(delegate));
    return inner_->joinRoom(token, spy_, publish, room, advance);
  }

 private:
  std::shared_ptr<kiv::KivRtc> inner_;
  std::shared_ptr<Spy> spy_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kiv-janus-party TOKEN_FILE\n";
    return 2;
  }
  std::string token;
  std::getline(std::ifstream(argv[1]), token);
  kiv::janus::install({}, [](std::shared_ptr<kiv::KivRtc> rtc) { return std::make_shared<SpyRtc>(std::move(rtc)); });
  auto host = std::make_shared<Host>();
  auto call = kiv::KivVideoViewClass::create(token, host);
  call->setFrame({0, 0, 390, 844});

  // Commands come in on a thread of their own and run on the main queue.
  std::thread reader([weak = std::weak_ptr<kiv::KivVideoViewClass>(call)] {
    std::string line;
    while (std::getline(std::cin, line)) {
      ui::MainQueue::main().post([weak, line] {
        auto call = weak.lock();
        if (!call || !call->room) return;
        std::istringstream in(line);
        std::string op, arg;
        in >> op;
        if (op == "chat") {
          std::getline(in >> std::ws, arg);
          call->room->sendMessage(arg, true, std::nullopt);
        } else if (op == "whisper") {
          std::string to;
          in >> to;
          std::getline(in >> std::ws, arg);
          call->room->sendMessage(arg, false, std::vector<std::string>{to});
        } else if (op == "muteAudio") {
          in >> arg;
          call->room->hardMuteUserAudio(arg);
        } else if (op == "raise") {
          call->room->requestFloor();
        } else if (op == "grant") {
          in >> arg;
          call->room->grantFloor(arg);
        } else if (op == "record") {
          call->room->startRecord();
        } else if (op == "drop") {
          in >> arg;
          call->room->dropUser({arg});
        } else if (op == "mute" || op == "unmute") {
          if (call->localStream) call->localStream->muteSelfAudio(op == "mute");
        } else if (op == "leave") {
          call->room->disconnect();
        } else if (op == "frames") {
          std::string line = "frames";
          if (auto media = kiv::janus::lastCall())
            for (const auto& p : media->parties()) line += " " + p.clientId + "=" + std::to_string(media->framesFrom(p.clientId));
          say(line);
        } else if (op == "video") {
          in >> arg;
          if (call->localStream) call->localStream->muteSelfVideo(arg == "off");
        } else if (op == "png") {
          in >> arg;
          call->layoutIfNeeded();
          if (auto media = kiv::janus::lastCall()) {
            auto talker = media->talkerView();
            for (const auto& p : media->parties()) {
              auto tile = talker->viewOf(p.clientId);
              if (!tile) continue;
              const ui::Rect r = tile->convert(tile->bounds(), call.get());
              say("tile " + p.clientId + " " + std::to_string(static_cast<int>(r.x())) + " " +
                  std::to_string(static_cast<int>(r.y())) + " " + std::to_string(static_cast<int>(r.width())) + " " +
                  std::to_string(static_cast<int>(r.height())));
            }
          }
          ui::render::renderToPng(*call, arg, {.scale = 1});
          say("png " + arg);
        } else if (op == "rows") {
          say("rows " + std::to_string(call->participantList.size()));
        }
      });
    }
  });
  reader.detach();

  size_t rows = 0;
  while (!host->over) {
    auto& queue = ui::MainQueue::main();
    double next = queue.runDueRealTime();
    if (call->participantList.size() != rows) {
      rows = call->participantList.size();
      say("rows " + std::to_string(rows));
    }
    queue.waitForPost(next < 0 ? 0.05 : std::min(next, 0.05));
  }
  const int status = host->status;
  call.reset();
  kiv::janus::uninstall();
  ui::MainQueue::main().runDueRealTime();
  // The stdin reader may still be blocked on its read; exit ends it.
  return status;
}
