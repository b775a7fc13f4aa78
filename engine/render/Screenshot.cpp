#include "engine/render/Screenshot.h"

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/render/Renderer2D.h"

namespace engine {

void Screenshot::OnRender(Application& app) {
  if (taken_ || app.time().unscaledTime + 1e-9 < request_.atSeconds) return;
  taken_ = true;
  succeeded_ = Renderer2D::Of(app).SavePng(request_.file, request_.width, request_.height);
  if (succeeded_) {
    Log::Info("Screenshot of {}x{} at {} s saved to {}", request_.width, request_.height, app.time().unscaledTime,
              request_.file.string());
  }
  if (request_.quitAfter) app.Quit();
}

}  // namespace engine
