/*
 * Turns one scripted step into an action on the phone. playStep() lays the window out, then sends
 * touches and typing to a Finger, rotation to rotatePhone(), and colour or button changes to the
 * shared KivSetting. Since those settings outlive the step, the change is also noted in
 * HostChanges for the caller. describeStep() only puts a step into words and touches nothing.
 */
#include "apps/demo/StepPlayer.h"

#include "apps/demo/Finger.h"
#include "apps/demo/PhoneHost.h"
#include "apps/demo/SdkLog.h"
#include "kit/chrome/KivToastView.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "ui/controls/Button.h"
#include "ui/controls/Label.h"
#include "ui/core/Window.h"

namespace kiv::demo {
namespace {

void hostButtons(const DemoStep& step, const StepStage& stage) {
  KivSetting::ButtonList list;
  // Held weakly so that a button kept in the shared settings does not keep the call view alive.
  // shared_from_this() also means the stage's call view must be owned by a shared_ptr.
  std::weak_ptr<KivVideoViewClass> call = std::static_pointer_cast<KivVideoViewClass>(stage.call.shared_from_this());
  auto log = stage.log;
  for (const auto& spec : step.buttons) {
    auto button = ui::Button::create();
    button->setTag(spec.tag);
    if (!spec.title.empty()) {
      button->setTitle(spec.title);
      button->titleLabel()->setFont(ui::Font::boldSystemFont(22));
      button->setBackgroundColor(ui::Color::rgba(0.0, 0.48, 1.0));
      button->setCornerRadius(8);
    }
    if (!spec.image.empty()) button->setImage(loadImage(spec.image));
    if (!spec.selectedImage.empty()) button->setImage(loadImage(spec.selectedImage), ui::ControlState::selected);
    if (!spec.toast.empty()) {
      // A button without a title is logged by its tag, for example "tag 7".
      const std::string label = spec.title.empty() ? "tag " + std::to_string(spec.tag) : spec.title;
      // The action takes its own copy of the toast text and label, because a tap can come long
      // after the step and this loop are gone.
      button->addTarget(stage.host, "hostButtonTapped", ui::ControlEvent::touchDown,
                        [call, log, label, toast = spec.toast](ui::Control&) {
                          if (log) log->add(SdkLog::Kind::host, "own button tapped", nlohmann::json(label).dump());
                          if (auto view = call.lock()) KivToastView::show(view, toast, 1.0);
                        });
    }
    list.push_back(button);
  }
  if (stage.log) stage.log->add(SdkLog::Kind::host, "configureBottomOptionList", std::to_string(list.size()) + " buttons");
  KivSetting::shared().configureBottomOptionList(list);
}

}  // namespace

std::string describeStep(const DemoStep& step) {
  switch (step.action) {
    case StepAction::shot: return "shot";
    case StepAction::tap: return "tap " + step.target;
    case StepAction::drag:
      // Coordinates are cut to whole numbers, so (120.7, 40.2) reads "(120, 40)".
      return "drag " + step.target + " to (" + std::to_string(int(step.to.x)) + ", " + std::to_string(int(step.to.y)) + ")";
    // Dumping through JSON adds quotes and escapes line breaks, which keeps the description on one
    // line.
    case StepAction::type: return "type " + nlohmann::json(step.text).dump();
    case StepAction::rotate: return step.landscape ? "rotate to landscape" : "rotate to portrait";
    case StepAction::recolour: return "recolour the bars";
    case StepAction::hostButtons: return "replace the bottom buttons";
  }
  return "step";
}

// The text returned for tap, drag and type is whatever the Finger reports; the other actions
// return an empty string. The flags in changes are only ever set here, so passing the same object
// to every step adds them up over a whole run.
std::string playStep(const DemoStep& step, const StepStage& stage, HostChanges& changes) {
  // The finger acts on the screen as it is shown, and a phone lays the window out for every frame
  // it shows, whether or not a frame is captured.
  stage.window.layoutIfNeeded();
  Finger finger(stage.window, stage.call);
  switch (step.action) {
    case StepAction::shot: return {};
    case StepAction::tap: return finger.tap(step.target);
    case StepAction::drag: return finger.drag(step.target, step.to);
    case StepAction::type: return finger.type(step.text);
    case StepAction::rotate: rotatePhone(stage.window, stage.call, step.landscape); return {};
    case StepAction::recolour:
      // Each bar is optional in the step, and one that is not given keeps its present colours.
      if (step.top) KivSetting::shared().updateTopOptionView(*step.top);
      if (step.bottom) KivSetting::shared().updateBottomOptionView(*step.bottom);
      if (stage.log) stage.log->add(SdkLog::Kind::host, "updateTopOptionView/updateBottomOptionView");
      changes.colours = true;
      return {};
    case StepAction::hostButtons:
      hostButtons(step, stage);
      changes.buttons = true;
      return {};
  }
  return {};
}

}  // namespace kiv::demo
