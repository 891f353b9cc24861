#pragma once
// One floor request (a raised hand) in a lecture room. A reference type compared by identity.
#include <memory>
#include <optional>
#include <string>

namespace kiv {

class KivRequestModel {
 public:
  static std::shared_ptr<KivRequestModel> create() { return std::shared_ptr<KivRequestModel>(new KivRequestModel()); }
  KivRequestModel(const KivRequestModel&) = delete;
  KivRequestModel& operator=(const KivRequestModel&) = delete;

  std::optional<std::string> clientID;
  std::optional<std::string> name;
  std::optional<std::string> status;  // "not accepted" while waiting, "accepted" once granted

 private:
  KivRequestModel() = default;
};

}  // namespace kiv
