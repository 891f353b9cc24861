#pragma once
// How the call's parts hand callbacks to the kit's delegates (Call.cpp and its concern files).
#include "janus/Call.h"
#include "janus/JanusStream.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivStreamDelegate.h"

namespace kiv::janus {

template <class F>
void Call::toRoomDelegate(F call) {
  // Held while it runs: the delegate may release this call (or its own last reference) from it.
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) call(*d);
}

template <class F>
void Call::toStreamDelegate(F call) {
  auto keep = shared_from_this();
  if (auto d = localStream_->delegate()) call(*d);
}


}  // namespace kiv::janus
