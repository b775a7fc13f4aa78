/*
 * Fetches ads from the ad network over a transport of its own, without signing in. LoadAd builds
 * the request and Send runs it, then hands the answer or the error to a callback that turns it
 * into an AdOutcome. That callback runs on the main thread or on the worker, as the game has
 * chosen. The shared closing_ flag outlives the loader and silences answers that come after it.
 */
#include "services/client/ads/AdLoader.h"

#include <exception>
#include <utility>

#include "engine/loop/Application.h"
#include "services/client/ads/Consent.h"
#include "services/client/ads/MobileAds.h"

namespace services::client::ads {

namespace {
constexpr std::string_view kOff = "off";
}

AdLoader::AdLoader(MobileAds& ads) : ads_(ads) {}

AdLoader::~AdLoader() {
  // The flag goes up before the transport is torn down, so work finishing meanwhile drops its
  // answer.
  closing_->store(true);
  transport_.reset();
}

HttpTransport& AdLoader::Transport() {
  // The address is read only when the transport is made; a later change reaches Send's "off" check
  // but not an existing transport.
  if (!transport_) {
    auto address = std::make_shared<ServicesAddress>(AddressOptions::For(ads_.NetworkAddress()));
    transport_ = std::make_unique<HttpTransport>(ads_.App().MainQueue(), std::move(address));
  }
  return *transport_;
}

void AdLoader::Send(Method method, std::string path, std::optional<api::Json> body, bool onMainThread, Answer done) {
  const std::shared_ptr<engine::MainThreadQueue>& queue = ads_.App().MainQueue();
  if (ads_.NetworkAddress() == kOff) {
    // Posted, not called here, so the callback does not run inside LoadAd; this holds even when
    // onMainThread is false.
    queue->Post([closing = closing_, done = std::move(done)] {
      if (closing->load()) return;
      done(std::nullopt, ServiceException(api::ErrorCode::ServiceUnreachable, "ads are off"));
    });
    return;
  }
  HttpTransport& transport = Transport();
  // The task is not awaited: the work hands its answer over itself, so that it can do so on
  // the worker when the game has not asked for the main thread.
  (void)transport.Run([&transport, queue, closing = closing_, method, path = std::move(path), body = std::move(body),
                       onMainThread, done = std::move(done)]() mutable {
    std::optional<api::Json> answer;
    std::optional<ServiceException> error;
    try {
      answer = transport.SendBlocking(method, path, body, Auth::None);
    } catch (const ServiceException& e) {
      error = e;
    } catch (const std::exception& e) {
      error = ServiceException(api::ErrorCode::Internal, e.what());
    }
    // Checked here and again in the posted work, because the loader can go away between the post
    // and the drain.
    if (closing->load()) return;
    if (onMainThread) {
      queue->Post([closing, done = std::move(done), answer = std::move(answer), error = std::move(error)] {
        if (!closing->load()) done(answer, error);
      });
    } else {
      done(std::move(answer), std::move(error));
    }
  });
}

void AdLoader::LoadAd(api::AdFormat format, const std::string& unit, std::function<void(AdOutcome)> done) {
  const bool npa = !ConsentInformation::Personalised(ads_.App());
  std::string path = "/v1/ads/" + std::string(api::ToWire(format)) + "?unit=" + UrlEncode(unit) +
                     "&npa=" + (npa ? "1" : "0");
  Send(Method::Get, path, std::nullopt, ads_.RaisesAdEventsOnMainThread(),
       [path, done = std::move(done)](std::optional<api::Json> answer, std::optional<ServiceException> error) {
         AdOutcome outcome;
         if (error) {
           outcome.error = ErrorOf(*error);
         } else {
           try {
             // Without an error the answer is set, so it can be dereferenced. A ServiceException
             // from Read becomes an outcome as well, so `done` still runs.
             api::AdResponse response = HttpTransport::Read<api::AdResponse>(Method::Get, path, *answer);
             // A response marked filled but carrying no creative counts as no fill.
             if (response.filled && response.creative) {
               outcome.creative = std::move(response.creative);
             } else {
               outcome.error = AdError{AdErrorCode::NoFill, "no fill"};
             }
           } catch (const ServiceException& e) {
             outcome.error = ErrorOf(e);
           }
         }
         done(std::move(outcome));
       });
}

std::string AdLoader::UrlEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Works byte by byte: "a b/c" becomes "a%20b%2Fc". Unsigned, so that c >> 4 stays within 0 to 15
  // for bytes above 0x7F.
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

AdError AdLoader::ErrorOf(const ServiceException& e) {
  // Only a server that could not be reached or did not answer in time is a network error; codes
  // not listed become Internal.
  switch (e.code()) {
    case api::ErrorCode::ServiceUnreachable:
    case api::ErrorCode::Timeout:
      return {AdErrorCode::NetworkError, e.message()};
    case api::ErrorCode::InvalidField:
    case api::ErrorCode::InvalidJson:
      return {AdErrorCode::InvalidRequest, e.message()};
    default:
      return {AdErrorCode::Internal, e.message()};
  }
}

}  // namespace services::client::ads
