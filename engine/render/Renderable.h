#pragma once

#include "engine/object/Component.h"

namespace engine {

class RenderContext;

// Anything the renderer draws. World renderables are drawn through the camera, sorted by
// sorting order (then creation order); interface renderables (canvases) are drawn after the
// world, in screen pixels, sorted the same way.
class Renderable : public Component {
 public:
  enum class Space { World, Interface };

  virtual Space RenderSpace() const { return Space::World; }
  // Drawn through the camera: every world renderable, and one shown over the interface.
  virtual bool UsesCamera() const { return RenderSpace() == Space::World; }
  virtual int SortingOrder() const { return sortingOrder; }
  virtual void Render(RenderContext& context) = 0;

  int sortingOrder = 0;
};

}  // namespace engine
