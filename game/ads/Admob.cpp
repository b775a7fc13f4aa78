/*
 * Runs the load cycle the ad adapters share. Request queues OnRequest with a delay chosen by
 * retry, and a failed load or a closed ad calls Request again. While requesting is set, further
 * requests return at once, so the load handlers clear it first.
 */
#include "game/ads/Admob.h"

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "game/ads/MainThreadQueue.h"

Admob::Admob(std::string adUnitId, Type adType) : Ads(std::move(adUnitId), adType), app_(engine::Application::Current()) {}

void Admob::Show(std::function<void()> complete, std::function<void()> fail) {
  OnComplete = std::move(complete);
  OnFail = std::move(fail);
  if (IsLoaded()) OnShow();
}

void Admob::Request() {
  if (requesting) return;
  requesting = true;
  double delay = GetRetryTime(retry);
  MainThreadQueue* queue = MainThreadQueue::Instance();
  if (queue == nullptr) {
    // Without a queue no load could ever start; the next Request tries again.
    engine::Log::Warning("Ads: no MainThreadQueue in the scene; the {} load waits", AdUnitId);
    requesting = false;
    return;
  }
  // A weak reference lets the adapter be destroyed while its load still waits in the queue.
  std::weak_ptr<Admob> weak = weak_from_this();
  queue->Enqueue(
      [weak] {
        std::shared_ptr<Admob> self = weak.lock();
        if (!self) return;
        try {
          self->OnRequest();
        } catch (...) {
          // The next Request may try again; no retry is scheduled for a load that never started.
          self->requesting = false;
        }
      },
      static_cast<float>(delay));
}

void Admob::HandleOnAdLoaded() {
  requesting = false;
  retry = 0;
}

void Admob::HandleOnAdFailedToLoad(const services::client::ads::AdError& /*error*/) {
  requesting = false;
  // Raised before Request reads it: the first failure waits 2 seconds, the second 5, until a
  // successful load sets it back to 0.
  retry += 1;
  Call(OnFail);
  Request();
}

void Admob::HandleOnAdClosed() { Request(); }

double Admob::GetRetryTime(int retry) {
  // Index 13 holds the last delay, 600; higher counts, and negative ones, get 600 too.
  if (retry < 0 || retry >= static_cast<int>(retryTimes.size())) return retryTimes.back();
  return retryTimes[static_cast<std::size_t>(retry)];
}

void Admob::Call(std::function<void()> callback, float /*delayTime*/) {
  if (!callback) return;
  if (MainThreadQueue* queue = MainThreadQueue::Instance()) queue->Enqueue(std::move(callback));
}

services::client::ads::AdRequest Admob::GetAdRequest() const { return services::client::ads::AdRequest::Builder().Build(); }
