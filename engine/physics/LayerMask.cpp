/*
 * Holds the layer names and collision masks that the contact filter reads, and turns names into
 * layers and masks for queries. FromJson starts from a matrix where everything collides, fills in
 * the names, then clears the bits of the ignored pairs, which it looks up by those names. The
 * static LayerMask functions search the running application's matrix instead, so a name can mean
 * another layer once that matrix is replaced.
 */
#include "engine/physics/LayerMask.h"

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

bool InRange(int layer) { return layer >= 0 && layer < LayerMatrix::kLayerCount; }

// The result is a valid index into masks_ whatever the input: 40 and -1 both become 0.
int Clamped(int layer) { return InRange(layer) ? layer : 0; }

// The running application's names, as its physics read them from settings; only "Default"
// where nothing runs physics.
const std::array<std::string, LayerMatrix::kLayerCount>& CurrentNames() {
  // This hands out a reference into the system's own matrix, so a later SetLayers changes what the
  // caller reads through it.
  if (Application* app = Application::Current()) {
    if (const PhysicsSystem* physics = app->GetSystem<PhysicsSystem>()) return physics->Layers().Names();
  }
  static const LayerMatrix fallback;
  return fallback.Names();
}

const std::string& EmptyName() {
  // Name returns a reference, so its empty answer needs storage that outlives the call.
  static const std::string empty;
  return empty;
}

}  // namespace

LayerMatrix::LayerMatrix() {
  names_[0] = "Default";
  masks_.fill(LayerMask::kEverything);
}

LayerMatrix LayerMatrix::FromJson(const nlohmann::json& physics, std::string_view document) {
  LayerMatrix matrix;
  if (!physics.is_object()) {
    Log::Warning("{}: \"physics\" should be an object with \"layers\" and \"ignore\", got {}; everything collides",
                 document, physics.type_name());
    return matrix;
  }
  if (auto layers = physics.find("layers"); layers != physics.end()) {
    if (!layers->is_array()) {
      Log::Warning("{}: physics \"layers\" should be a list of names", document);
    } else {
      if (layers->size() > static_cast<std::size_t>(kLayerCount)) {
        Log::Warning("{}: physics \"layers\" names {} layers; only the first {} exist", document, layers->size(),
                     kLayerCount);
      }
      // The list replaces the built-in name. Left in place, it would make a list that starts with
      // "Default" find that name at 0 and warn that it is used twice. An empty list or a bad first
      // entry therefore leaves layer 0 unnamed.
      matrix.names_[0].clear();
      for (std::size_t i = 0; i < layers->size() && i < static_cast<std::size_t>(kLayerCount); ++i) {
        const nlohmann::json& entry = (*layers)[i];
        if (!entry.is_string() || entry.get_ref<const std::string&>().empty()) {
          Log::Warning("{}: physics layer {} should be a name, got {}", document, i, entry.dump());
          // A skipped entry still uses up its index: in ["Default", 5, "Wall"], layer 1 stays
          // unnamed and "Wall" is layer 2.
          continue;
        }
        const std::string& name = entry.get_ref<const std::string&>();
        if (matrix.IndexOf(name) >= 0) {
          Log::Warning("{}: physics layer name '{}' is used twice; the first one keeps it", document, name);
          continue;
        }
        matrix.names_[i] = name;
      }
    }
  }
  if (auto ignore = physics.find("ignore"); ignore != physics.end()) {
    if (!ignore->is_array()) {
      Log::Warning("{}: physics \"ignore\" should be a list of [layer, layer] pairs", document);
    } else {
      for (const nlohmann::json& pair : *ignore) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
          Log::Warning("{}: physics \"ignore\" entry {} should be a pair of layer names", document, pair.dump());
          continue;
        }
        // With the names "Default", "Puck", "Paddle", the pair ["Paddle", "Paddle"] gives a = b =
        // 2, and masks_[2] goes from 0xFFFFFFFF to 0xFFFFFFFB. Without a "layers" list, "Default"
        // is the one name found here.
        int a = matrix.IndexOf(pair[0].get_ref<const std::string&>());
        int b = matrix.IndexOf(pair[1].get_ref<const std::string&>());
        if (a < 0 || b < 0) {
          Log::Warning("{}: physics \"ignore\" entry {} names a layer that is not in \"layers\"", document,
                       pair.dump());
          continue;
        }
        matrix.SetCollides(a, b, false);
      }
    }
  }
  for (const auto& [key, value] : physics.items()) {
    if (key != "layers" && key != "ignore") Log::Warning("{}: physics has no setting '{}'", document, key);
  }
  return matrix;
}

int LayerMatrix::IndexOf(std::string_view name) const {
  // Unnamed layers hold "", so without this check an empty name would match the first of them.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i) {
    if (names_[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

const std::string& LayerMatrix::Name(int layer) const {
  return InRange(layer) ? names_[static_cast<std::size_t>(layer)] : EmptyName();
}

void LayerMatrix::SetName(int layer, std::string name) {
  if (InRange(layer)) names_[static_cast<std::size_t>(layer)] = std::move(name);
}

// Bit gives 0 outside 0..31, so an unclamped b would read as colliding with nothing instead of as
// layer 0.
bool LayerMatrix::Collides(int a, int b) const { return (CollisionMask(a) & LayerMask::Bit(Clamped(b))) != 0; }

void LayerMatrix::SetCollides(int a, int b, bool collide) {
  a = Clamped(a);
  b = Clamped(b);
  // Both rows change together, which keeps Collides(a, b) equal to Collides(b, a). When a equals
  // b, both references name the same mask and the second write changes nothing.
  auto& ma = masks_[static_cast<std::size_t>(a)];
  auto& mb = masks_[static_cast<std::size_t>(b)];
  if (collide) {
    ma |= LayerMask::Bit(b);
    mb |= LayerMask::Bit(a);
  } else {
    ma &= ~LayerMask::Bit(b);
    mb &= ~LayerMask::Bit(a);
  }
}

uint32_t LayerMatrix::CollisionMask(int layer) const { return masks_[static_cast<std::size_t>(Clamped(layer))]; }

int LayerMask::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  const auto& names = CurrentNames();
  for (int i = 0; i < LayerMatrix::kLayerCount; ++i) {
    if (names[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  return InRange(layer) ? CurrentNames()[static_cast<std::size_t>(layer)] : std::string();
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view name : names) {
    int layer = NameToLayer(name);
    if (layer < 0) {
      Log::Warning("LayerMask: there is no layer called '{}'", name);
      continue;
    }
    mask |= Bit(layer);
  }
  return mask;
}

uint32_t LayerMask::GetMask(const std::vector<std::string>& names) {
  uint32_t mask = 0;
  // Passing the names on one at a time keeps the lookup and the warning for unknown names in the
  // other overload. An empty list gives 0, which matches no layer.
  for (const std::string& name : names) mask |= GetMask({std::string_view(name)});
  return mask;
}


}  // namespace engine
