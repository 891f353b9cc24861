// Placeholder bodies; this concern's engineer replaces them.
#include "kit/core/KivVideoViewClass.h"

namespace kiv {

KivVideoViewClass::KivVideoViewClass() = default;
KivVideoViewClass::~KivVideoViewClass() = default;

std::shared_ptr<KivVideoViewClass> KivVideoViewClass::create(const std::string& /*token*/,
                                                             const std::shared_ptr<KivVideoStateDelegate>& /*delegate*/) {
  return std::shared_ptr<KivVideoViewClass>(new KivVideoViewClass());
}
std::shared_ptr<KivVideoViewClass> KivVideoViewClass::createFromArchive() {
  return std::shared_ptr<KivVideoViewClass>(new KivVideoViewClass());
}
void KivVideoViewClass::setupView() {}
nlohmann::json KivVideoViewClass::getLocalStreamInfo(bool, bool, bool) const { return {}; }
nlohmann::json KivVideoViewClass::getRoomInfo() const { return {}; }
bool KivVideoViewClass::getUserRole() const { return false; }

}  // namespace kiv
