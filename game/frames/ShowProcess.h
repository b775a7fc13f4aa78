#pragma once

#include <any>

#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "game/core/EventKey.h"

// A progress bar: the fill of its image follows the float carried by one event of the bus.
class ShowProcess : public engine::Component {
  ENGINE_COMPONENT(ShowProcess)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void OnDestroy() override;

  void Handle(const std::any& data);
  // The object's life handle stays reachable beside the event handler of the same name.
  using engine::Object::Handle;

  // Authored as the key's number.
  EventKey eventDispatcher = EventKey::OnApplicationPause;
  engine::Ref<engine::Image> process;

 private:
  bool listening_ = false;
};
