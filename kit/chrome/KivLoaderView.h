#pragma once
// The translucent overlay with a spinner and a message that covers the call view from its
// creation until the first remote video arrives. The call view changes the text through
// `messageLabel` and removes the loader when it is done with it.
#include <memory>
#include <string>

#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/Label.h"
#include "ui/core/View.h"

namespace kiv {

class KivLoaderView : public ui::View {
 public:
  // Dark grey at alpha 0.65, a running spinner and "Loading.....". Both children are framed from
  // the loader's size at this moment (zero) and then follow it through their autoresizing masks.
  static std::shared_ptr<KivLoaderView> create();
  // A loader restored from an archive: both fields empty, no subviews.
  static std::shared_ptr<KivLoaderView> createFromArchive();

  std::shared_ptr<ui::ActivityIndicator> activityInd;
  std::shared_ptr<ui::Label> messageLabel;

  void addActivityIndicator();
  void addMessageLabel();

  std::string className() const override { return "KivLoaderView"; }

 protected:
  // Made only through create().
  KivLoaderView();
};

}  // namespace kiv
