/*
 * Enters the interface's component types into the registry it is given, one Register call per
 * type, and keeps no state of its own.
 */
#include "engine/ui/UiComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/WorldText.h"

namespace engine {

// A new component type needs its own line here and its header above. UIElement has none; its
// protected constructor leaves it usable only as a base.
void RegisterUiComponents(ComponentRegistry& registry) {
  registry.Register<Canvas>();
  registry.Register<CanvasScaler>();
  registry.Register<CanvasGroup>();
  registry.Register<RectTransform>();
  registry.Register<Image>();
  registry.Register<Text>();
  registry.Register<Button>();
  registry.Register<Toggle>();
  registry.Register<ToggleGroup>();
  registry.Register<InputField>();
  registry.Register<VerticalLayoutGroup>();
  registry.Register<ScrollRect>();
  registry.Register<RectMask>();
  registry.Register<WorldText>();
}

}  // namespace engine
