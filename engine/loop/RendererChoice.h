#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Which SDL renderer a window draws with. Where the only OpenGL is a software rasteriser, SDL's
// own software renderer does the same work for well under half the CPU and a third of the
// memory, so that is what Auto picks there.
enum class RendererRequest { Auto, Software, Accelerated };

// What is known of the machine's drawing when a window's renderer is chosen: first what can be
// told without making a renderer, then, if that does not settle it, what an accelerated renderer
// made to look at reports.
struct RendererFacts {
  RendererRequest request = RendererRequest::Auto;
  // OpenGL was told to rasterise in software (LIBGL_ALWAYS_SOFTWARE).
  bool softwareGlForced = false;
  // Whether the machine has a graphics device an accelerated driver could use; nothing where
  // that cannot be told without making a renderer.
  std::optional<bool> graphicsDevice;
  // Set once an accelerated renderer has been made to look at.
  bool probed = false;
  std::string rendererName;      // SDL's name for it ("opengl"); empty when none could be made
  bool reportsSoftware = false;  // it carries SDL_RENDERER_SOFTWARE
  std::string glRenderer;        // GL_RENDERER, for the OpenGL ones
};

struct RendererChoice {
  // Probe: make the accelerated renderer and ask again with what it reports.
  enum class Kind { Software, Accelerated, Probe };
  Kind kind = Kind::Probe;
  std::string reason;  // for the log line
};

RendererChoice ChooseRenderer(const RendererFacts& facts);

// Whether a GL_RENDERER string names a rasteriser that runs on the CPU.
bool IsSoftwareRasterizer(std::string_view glRenderer);

// "auto", "software", "accelerated"; nothing for any other name.
std::optional<RendererRequest> RendererRequestFromName(std::string_view name);

}  // namespace engine
