/*
 * Keeps a map from type name to factory, held as a service of the application and created the
 * first time it is asked for. Registration fills the map, and creation looks a name up and runs
 * its factory.
 */
#include "engine/assets/ComponentRegistry.h"

#include "engine/log/Log.h"
#include "engine/loop/Application.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Of(Application& app) {
  if (ComponentRegistry* existing = app.GetSystem<ComponentRegistry>()) return *existing;
  return app.AddSystem(std::make_unique<ComponentRegistry>());
}

void ComponentRegistry::Register(std::string_view typeName, Factory factory) {
  bool inserted = factories_.insert_or_assign(std::string(typeName), std::move(factory)).second;
  if (!inserted) Log::Warning("ComponentRegistry: '{}' registered twice; the later factory wins", typeName);
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) const {
  auto it = factories_.find(typeName);
  // An empty factory can be registered too; calling it would throw std::bad_function_call, so it
  // counts as unknown.
  if (it == factories_.end() || !it->second) return nullptr;
  return it->second();
}

bool ComponentRegistry::Contains(std::string_view typeName) const { return factories_.contains(typeName); }

// The names come out sorted, because the map is ordered by key.
std::vector<std::string> ComponentRegistry::TypeNames() const {
  std::vector<std::string> names;
  names.reserve(factories_.size());
  for (const auto& [name, factory] : factories_) names.push_back(name);
  return names;
}

}  // namespace engine
