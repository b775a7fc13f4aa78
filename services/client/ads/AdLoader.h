#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/api/AdRecords.h"
#include "services/api/Wire.h"
#include "services/client/HttpTransport.h"
#include "services/client/ServiceException.h"
#include "services/client/ads/AdTypes.h"

namespace services::client::ads {

class MobileAds;

// What one ad request came to: a creative, or why there is none.
struct AdOutcome {
  std::optional<api::AdCreative> creative;
  std::optional<AdError> error;
};

// The client's calls to the network, on a transport of its own (no session token: ads and
// consent are asked for before, and without, signing in). The transport is made at the first
// call, so a game that shows no ads never resolves the address.
class AdLoader {
 public:
  explicit AdLoader(MobileAds& ads);
  // Answers still on their way after this are dropped, on the workers and in the queue.
  ~AdLoader();
  AdLoader(const AdLoader&) = delete;
  AdLoader& operator=(const AdLoader&) = delete;

  using Answer = std::function<void(std::optional<api::Json> answer, std::optional<ServiceException> error)>;
  // One call; `done` runs on the main thread when `onMainThread`, else on the worker that heard
  // the answer. With the network "off" it fails on the main thread's next drain.
  void Send(Method method, std::string path, std::optional<api::Json> body, bool onMainThread, Answer done);

  // GET /v1/ads/{format}; the consent answer held decides npa. Main thread.
  void LoadAd(api::AdFormat format, const std::string& unit, std::function<void(AdOutcome)> done);

  static std::string UrlEncode(const std::string& text);
  static AdError ErrorOf(const ServiceException& e);

 private:
  HttpTransport& Transport();

  MobileAds& ads_;
  std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<HttpTransport> transport_;
};

}  // namespace services::client::ads
