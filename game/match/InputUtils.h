#pragma once

namespace engine {
class Application;
}

class InputUtils {
 public:
  // True when the primary pointer is over no interface element, so paddles may follow it.
  static bool CheckUI(engine::Application& app);
};
