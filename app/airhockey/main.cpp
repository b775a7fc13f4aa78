#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"

int main() {
  engine::Application app(std::make_unique<engine::HeadlessBackend>());
  app.Run(10);
  return 0;
}
