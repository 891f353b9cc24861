// Placeholder bodies; this concern's engineer replaces them.
#include "kit/core/KivVideoViewClass.h"

namespace kiv {

void KivVideoViewClass::createlocalPlayerView() {}
void KivVideoViewClass::didChangePosition(ui::GestureRecognizer& /*sender*/) {}
void KivVideoViewClass::tapToShowAndHide(ui::GestureRecognizer& /*sender*/) {}
void KivVideoViewClass::deviceOrientationDidChange(const ui::Notification& /*notification*/) {}
void KivVideoViewClass::updateLocalViewOrigin() {}
void KivVideoViewClass::addBottomOption() {}
void KivVideoViewClass::addTopOption() {}
void KivVideoViewClass::recordingUi(bool /*on*/) {}
void KivVideoViewClass::addConstrantForRecording() {}
double KivVideoViewClass::optionBarWidth(double /*referenceWidth*/, size_t /*buttonCount*/) { return {}; }

}  // namespace kiv
