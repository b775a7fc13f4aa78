#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/loop/FrameSystem.h"
#include "engine/object/Component.h"

namespace engine {

// Builds components by the type name documents use. Every folder that defines components has
// one registration function the program calls at start-up, so what can appear in data is
// decided in one visible place rather than by static initialisers.
class ComponentRegistry : public Service {
 public:
  // The application's registry, empty until the program's registration functions fill it.
  static ComponentRegistry& Of(Application& app);

  using Factory = std::function<std::unique_ptr<Component>()>;

  template <class T>
  void Register() {
    static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
    Register(T::kTypeName, [] { return std::make_unique<T>(); });
  }
  // Registering a name twice replaces the factory, with a warning: it is almost always a mistake.
  void Register(std::string_view typeName, Factory factory);

  // A new component of that type, not yet attached; nullptr for a name never registered.
  std::unique_ptr<Component> Create(std::string_view typeName) const;
  bool Contains(std::string_view typeName) const;
  std::vector<std::string> TypeNames() const;

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace engine
