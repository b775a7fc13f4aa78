#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

namespace engine {

class Reflector;

// A handler an interface control calls, named in data the way a designer wires a button:
//
//   "onClick": [{"target": "Path/To/Object", "component": "MenuPopup", "handler": "OnePlayer"}]
//
// `target` is an object path like any reference: from the template's root ("." is the root
// itself, the usual place of a popup's own component), or from the scene's root objects.
// `component` is the registered type name; without one, the first component of the target
// that declares the handler is used. The handler is whatever that type declares in Reflect.
//
// Handlers are looked up when the control fires, so a target that was replaced or destroyed is
// never called through a stale pointer. One that cannot be found (no target, a destroyed
// one, no such component or handler) is an error naming the control, the event and the
// handler; the other bindings still run.
struct HandlerBinding {
  Ref<GameObject> target;
  std::string component;
  std::string handler;

  void Reflect(Reflector& r);
};

// Calls every binding in order; `event` names the list in messages ("onClick"). Handlers that
// take a value get `value`; plain handlers are called without it.
void InvokeBindings(const std::vector<HandlerBinding>& bindings, const Component& owner, std::string_view event);
void InvokeBindings(const std::vector<HandlerBinding>& bindings, const Component& owner, std::string_view event,
                    bool value);
void InvokeBindings(const std::vector<HandlerBinding>& bindings, const Component& owner, std::string_view event,
                    const std::string& value);

}  // namespace engine
