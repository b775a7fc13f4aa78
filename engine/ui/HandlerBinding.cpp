/*
 * Turns handler entries written in data into calls on live components. The InvokeBindings
 * overloads give Invoke a callback that looks a handler up by its signature; Invoke walks the
 * list, resolves the target, lets Pick choose the component and runs the callback. Nothing is
 * cached between events, and an entry that fails at one of these stages is logged and skipped so
 * that the next one still runs.
 */
#include "engine/ui/HandlerBinding.h"

#include <algorithm>
#include <functional>

#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"

namespace engine {

void HandlerBinding::Reflect(Reflector& r) {
  r.Field("target", target);
  r.Field("component", component);
  r.Field("handler", handler);
}

namespace {

// Compares names only; whether the handler's signature suits the event is settled later by the
// callback given to Invoke.
bool Declares(Component& c, const std::string& handler) {
  std::vector<std::string> names = HandlerNames(c);
  return std::find(names.begin(), names.end(), handler) != names.end();
}

// The component of `object` a binding means, or nullptr.
Component* Pick(const GameObject& object, const HandlerBinding& b) {
  // Component order decides when no type is named: if the second and third components both declare
  // the handler, the second gets the call. With a type named, the first of that type is taken
  // without asking whether it has the handler.
  for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
    Component& c = object.ComponentAt(i);
    if (c.IsPendingDestroy()) continue;
    if (b.component.empty() ? Declares(c, b.handler) : c.TypeName() == b.component) return &c;
  }
  return nullptr;
}

std::string Wanted(const HandlerBinding& b) { return b.component.empty() ? "a component with it" : b.component; }

// Finds the component and hands it to `call`, which returns false when the component does not
// declare the handler.
void Invoke(const std::vector<HandlerBinding>& bindings, const Component& owner, std::string_view event,
            const std::function<bool(Component&, const std::string&)>& call) {
  // A handler may rebuild the control (or destroy it), so work from a copy.
  std::vector<HandlerBinding> list = bindings;
  std::string ownerPath = ObjectPath(owner.gameObject());
  for (const HandlerBinding& b : list) {
    if (b.handler.empty()) {
      Log::Error("{} on '{}': an {} entry names no handler", owner.TypeName(), ownerPath, event);
      continue;
    }
    // Resolved right before its own call, not for the whole list up front, since an earlier
    // handler may have destroyed this target.
    GameObject* target = b.target.Get();
    if (target == nullptr) {
      // Never authored, or destroyed since: either way there is nothing sensible to call.
      Log::Error("{} on '{}': {} handler '{}' not called: its target is missing or was destroyed", owner.TypeName(),
                 ownerPath, event, b.handler);
      continue;
    }
    std::string where = "'" + ObjectPath(*target) + "'";
    Component* found = Pick(*target, b);
    if (found == nullptr) {
      Log::Error("{} on '{}': {} handler '{}' not called: no {} on {}", owner.TypeName(), ownerPath, event, b.handler,
                 Wanted(b), where);
      continue;
    }
    // False means that no handler ran; handlers return nothing, so their own failures do not show
    // here.
    if (!call(*found, b.handler)) {
      Log::Error("{} on '{}': {} handler '{}' not found on {} of {}", owner.TypeName(), ownerPath, event, b.handler,
                 found->TypeName(), where);
    }
  }
}

}  // namespace

void InvokeBindings(const std::vector<HandlerBinding>& bindings, const Component& owner, std::string_view event) {
  Invoke(bindings, owner, event, [](Component& c, const std::string& name) {
    std::function<void()> f = FindHandler(c, name);
    if (!f) return false;
    f();
    return true;
  });
}

void InvokeBindings(const std::vector<HandlerBinding>& bindings, const Component& owner, std::string_view event,
                    bool value) {
  // The bool form is tried first, so a name declared in both forms receives the value.
  Invoke(bindings, owner, event, [value](Component& c, const std::string& name) {
    if (std::function<void(bool)> f = FindBoolHandler(c, name)) {
      f(value);
      return true;
    }
    if (std::function<void()> f = FindHandler(c, name)) {
      f();
      return true;
    }
    return false;
  });
}

void InvokeBindings(const std::vector<HandlerBinding>& bindings, const Component& owner, std::string_view event,
                    const std::string& value) {
  // The string is captured by copy, so a handler that changes the caller's text does not alter
  // what later bindings receive.
  Invoke(bindings, owner, event, [value](Component& c, const std::string& name) {
    if (std::function<void(const std::string&)> f = FindStringHandler(c, name)) {
      f(value);
      return true;
    }
    if (std::function<void()> f = FindHandler(c, name)) {
      f();
      return true;
    }
    return false;
  });
}

}  // namespace engine
