#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/assets/Reflect.h"

namespace engine {

void Button::Reflect(Reflector& r) {
  Selectable::Reflect(r);
  r.Field("onClick", onClick);
}

int Button::AddListener(std::function<void()> listener) {
  int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Button::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void Button::OnPointerClick(const PointerEvent& /*e*/) { Click(); }

void Button::Click() {
  if (!IsInteractable()) return;
  RunClickHook();
  InvokeBindings(onClick, *this, "onClick");
  // Listeners may add or remove listeners; this click goes to the ones there when it began.
  auto listeners = listeners_;
  for (auto& [id, listener] : listeners) {
    if (listener) listener();
  }
}

}  // namespace engine
