/*
 * Builds one template under the active scene's Canvas, trying again at each frame end while there
 * is no Canvas, and gives up once Instantiate returns null.
 */
#include "app/airhockey/NetPanelPlacer.h"

#include "engine/assets/SceneLoader.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"

void NetPanelPlacer::OnFrameEnd(engine::Application& app) {
  if (panel_ || broken_) return;
  engine::GameObject* canvas = engine::SceneManager::Of(app).Active().Find("Canvas");
  if (canvas == nullptr) return;
  engine::GameObject* made = engine::Instantiate(app, kTemplate, &canvas->transform());
  if (made == nullptr) {
    broken_ = true;
    return;
  }
  panel_ = engine::Ref<engine::GameObject>(made);
}
