/*
 * Checks how a set of facts about a machine is turned into a choice of renderer. The two helpers
 * build the facts: one fills in what a probe reported, the other adds the request, the graphics
 * device and the forced flag. A table of machines goes through ChooseRenderer, which answers
 * Software, Accelerated or, when there is too little to go on, Probe. The last tests cover the
 * wording of the reason and the parsing of request names.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/loop/RendererChoice.h"

namespace {

using engine::RendererChoice;
using engine::RendererFacts;
using engine::RendererRequest;
using Kind = RendererChoice::Kind;

// Leaves the request, the device and the forced flag at their defaults, so a caller that cares
// about those wraps the result in With.
RendererFacts Probed(std::string name, std::string glRenderer, bool reportsSoftware = false) {
  RendererFacts f;
  f.probed = true;
  f.rendererName = std::move(name);
  f.glRenderer = std::move(glRenderer);
  f.reportsSoftware = reportsSoftware;
  return f;
}

// Takes the facts by value and returns the changed copy, so one const set can serve as the base of
// several cases. An empty device means the machine could not tell, which is not the same as false.
RendererFacts With(RendererFacts f, RendererRequest request, std::optional<bool> device, bool forced = false) {
  f.request = request;
  f.graphicsDevice = device;
  f.softwareGlForced = forced;
  return f;
}

TEST(RendererChoice, SoftwareWhereTheOnlyOpenGlDrawsOnTheCpuAndAsAskedOtherwise) {
  struct Case {
    const char* machine;
    RendererFacts facts;
    Kind kind;
  };
  // Facts with no probe in them: under Auto they lead to Probe unless the missing device or the
  // forced flag settles the matter first.
  const RendererFacts none;
  const Case cases[] = {
      {"asked for software on a graphics card", With(Probed("opengl", "NVIDIA GeForce RTX 3060"), RendererRequest::Software, true),
       Kind::Software},
      {"asked for accelerated with no graphics device", With(none, RendererRequest::Accelerated, false), Kind::Accelerated},
      {"asked for accelerated over a software rasteriser", With(Probed("opengl", "llvmpipe (LLVM 15.0.6, 256 bits)"), RendererRequest::Accelerated, true),
       Kind::Accelerated},
      {"no graphics device", With(none, RendererRequest::Auto, false), Kind::Software},
      {"OpenGL told to draw in software", With(none, RendererRequest::Auto, true, true), Kind::Software},
      {"a graphics device, not yet looked at", With(none, RendererRequest::Auto, true), Kind::Probe},
      {"a machine that cannot tell, not yet looked at", With(none, RendererRequest::Auto, std::nullopt), Kind::Probe},
      {"no accelerated renderer could be made", With(Probed("", ""), RendererRequest::Auto, true), Kind::Software},
      {"llvmpipe behind a graphics device", With(Probed("opengl", "llvmpipe (LLVM 15.0.6, 256 bits)"), RendererRequest::Auto, true),
       Kind::Software},
      {"softpipe through OpenGL ES", With(Probed("opengles2", "softpipe"), RendererRequest::Auto, std::nullopt), Kind::Software},
      {"the old software rasteriser", With(Probed("opengl", "Software Rasterizer"), RendererRequest::Auto, true), Kind::Software},
      {"a desktop's generic OpenGL", With(Probed("opengl", "GDI Generic"), RendererRequest::Auto, std::nullopt), Kind::Software},
      {"an accelerated renderer that says it is software", With(Probed("opengl", "", true), RendererRequest::Auto, true),
       Kind::Software},
      {"a graphics card", With(Probed("opengl", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"), RendererRequest::Auto, true),
       Kind::Accelerated},
      {"a renderer that is not OpenGL", With(Probed("direct3d11", ""), RendererRequest::Auto, std::nullopt), Kind::Accelerated},
  };
  for (const Case& c : cases) {
    RendererChoice choice = engine::ChooseRenderer(c.facts);
    EXPECT_EQ(choice.kind, c.kind) << c.machine << " (" << choice.reason << ")";
    // Probe is a request for more facts and not a decision, so a reason is demanded just for the
    // two final kinds.
    if (choice.kind != Kind::Probe) {
      EXPECT_FALSE(choice.reason.empty()) << c.machine << ": the log line says why";
    }
  }
}

TEST(RendererChoice, TheReasonNamesTheRasteriserFound) {
  // No request is set here, so this also relies on the default request letting the probed name
  // decide.
  RendererChoice choice = engine::ChooseRenderer(Probed("opengl", "llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_NE(choice.reason.find("llvmpipe"), std::string::npos) << choice.reason;
}

TEST(RendererChoice, NamesOfTheRequests) {
  EXPECT_EQ(engine::RendererRequestFromName("auto"), RendererRequest::Auto);
  EXPECT_EQ(engine::RendererRequestFromName("software"), RendererRequest::Software);
  EXPECT_EQ(engine::RendererRequestFromName("accelerated"), RendererRequest::Accelerated);
  // Matching is exact, case included: "Software" is refused although "software" is a request.
  for (const char* bad : {"", "Software", "opengl", "gpu"}) EXPECT_FALSE(engine::RendererRequestFromName(bad)) << bad;
}

}  // namespace
