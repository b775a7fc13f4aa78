/*
 * Decides between software and accelerated drawing from gathered facts, without touching a
 * renderer itself. An explicit request wins, then what is known beforehand; if neither settles it,
 * the answer is Probe, and a second call with the probe's findings gives the final choice.
 */
#include "engine/loop/RendererChoice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace engine {

namespace {

bool ContainsNoCase(std::string_view text, std::string_view word) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which plain char can hold.
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

}  // namespace

bool IsSoftwareRasterizer(std::string_view glRenderer) {
  // The CPU rasterisers of the common OpenGL stacks name themselves so.
  constexpr std::array<std::string_view, 6> kSoftware{"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                      "software renderer", "gdi generic"};
  return std::any_of(kSoftware.begin(), kSoftware.end(), [&](std::string_view w) { return ContainsNoCase(glRenderer, w); });
}

RendererChoice ChooseRenderer(const RendererFacts& f) {
  using Kind = RendererChoice::Kind;
  switch (f.request) {
    case RendererRequest::Software:
      return {Kind::Software, "as asked"};
    case RendererRequest::Accelerated:
      return {Kind::Accelerated, "as asked"};
    case RendererRequest::Auto:
      break;
  }
  if (f.softwareGlForced) return {Kind::Software, "LIBGL_ALWAYS_SOFTWARE is set, so OpenGL would draw on the CPU"};
  // An empty optional does not equal false, so an unknown device falls through to the probe
  // instead of counting as absent.
  if (f.graphicsDevice == false) return {Kind::Software, "there is no graphics device, so any OpenGL here draws on the CPU"};
  // The fields tested below mean something only after a probe. Once probed is set, Probe cannot be
  // returned again, so the second answer is final.
  if (!f.probed) return {Kind::Probe, ""};
  if (f.rendererName.empty()) return {Kind::Software, "no accelerated renderer could be made"};
  if (f.reportsSoftware) return {Kind::Software, "the accelerated renderer '" + f.rendererName + "' draws in software"};
  if (IsSoftwareRasterizer(f.glRenderer)) {
    return {Kind::Software, "the only OpenGL is " + f.glRenderer + ", a software rasteriser"};
  }
  // An empty GL string matches no software name and reaches this point, where it is left out of
  // the reason.
  std::string on = f.glRenderer.empty() ? "" : " on " + f.glRenderer;
  return {Kind::Accelerated, f.rendererName + on + " draws on the graphics device"};
}

// Names match exactly, including case.
std::optional<RendererRequest> RendererRequestFromName(std::string_view name) {
  if (name == "auto") return RendererRequest::Auto;
  if (name == "software") return RendererRequest::Software;
  if (name == "accelerated") return RendererRequest::Accelerated;
  return std::nullopt;
}

}  // namespace engine
