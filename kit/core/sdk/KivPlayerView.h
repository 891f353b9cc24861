#pragma once
// The SDK's renderer view. A stream attached to it (KivStream::attachRenderer) draws its picture
// here; backends subclass it and override drawContent.
#include <memory>
#include <string>

#include "ui/core/View.h"

namespace kiv {

class KivPlayerView : public ui::View {
 public:
  // The local camera renderer, made by the installed backend (KivRtcFactory). With no backend,
  // or one that makes no local views, a plain player view that draws nothing is returned, so the
  // caller always gets a view with the given frame.
  static std::shared_ptr<KivPlayerView> initLocalView(const ui::Rect& frame);
  // A plain player view that draws nothing (what a backend without pictures hands out).
  static std::shared_ptr<KivPlayerView> create() { return std::shared_ptr<KivPlayerView>(new KivPlayerView()); }

  std::string className() const override { return "KivPlayerView"; }

 protected:
  // Made only through create(), or by a backend's subclass.
  KivPlayerView() = default;
};

}  // namespace kiv
