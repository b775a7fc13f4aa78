#pragma once

#include <functional>
#include <vector>

#include "engine/ui/HandlerBinding.h"
#include "engine/ui/Selectable.h"

namespace engine {

// Clicked by a press and a release over it (the pointer may wander off and back in between).
// A click runs the click hook, then the authored onClick handlers in order, then the
// listeners added in code.
class Button final : public Selectable {
  ENGINE_COMPONENT(Button)

 public:
  void Reflect(Reflector& r) override;
  void OnPointerClick(const PointerEvent& e) override;

  std::vector<HandlerBinding> onClick;

  // Returns an id for RemoveListener.
  int AddListener(std::function<void()> listener);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }

  // Clicks it from code, as a tap would; nothing happens while it is not interactable.
  void Click();

 private:
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextListener_ = 1;
};

}  // namespace engine
