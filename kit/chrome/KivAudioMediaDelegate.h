#pragma once
// What an audio device row may tell its picker. The row reaches the call view through the
// picker's own KivMediaDelegate, so the protocol has no requirement of its own; the picker adopts
// it so that a row can hold it weakly.

namespace kiv {

class KivAudioMediaDelegate {
 public:
  virtual ~KivAudioMediaDelegate() = default;
};

}  // namespace kiv
