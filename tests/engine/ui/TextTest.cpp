/*
 * Measures strings with a sans-serif font found on the machine and compares the results with each
 * other, so that no expected width is tied to one font. The first tests call Fonts::Layout
 * directly, whose last argument is the widest line allowed, with 0 for no limit. The later ones go
 * through a Text component on a canvas, where pixel sizes are turned into canvas units, and follow
 * the caret at the end of the text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/ui/Fonts.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine {
namespace {

class TextMeasure : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the bodies may use Fonts without
  // asking again.
  void SetUp() override {
    if (!Fonts::Available()) GTEST_SKIP() << "no sans-serif font on this machine";
  }
};

TEST_F(TextMeasure, FontFilesFoundExist) {
  EXPECT_TRUE(std::filesystem::is_regular_file(Fonts::RegularFile()));
  std::string bold = Fonts::BoldFile();
  // An empty name means that no bold file was found, which is accepted; a bold file that was found
  // must differ from the regular one.
  if (!bold.empty()) {
    EXPECT_TRUE(std::filesystem::is_regular_file(bold));
    EXPECT_NE(bold, Fonts::RegularFile());
  }
}

TEST_F(TextMeasure, WidthGrowsWithTextSizeAndWeight) {
  TextLayout shortText = Fonts::Layout("Play", 40, false, 0);
  TextLayout longText = Fonts::Layout("Play online", 40, false, 0);
  TextLayout big = Fonts::Layout("Play online", 80, false, 0);
  TextLayout heavy = Fonts::Layout("Play online", 40, true, 0);
  EXPECT_GT(shortText.width, 0);
  EXPECT_GT(longText.width, shortText.width);
  // Twice the size should give about twice the width; anything from 1.85 to 2.15 passes, which
  // leaves room for rounding to whole pixels.
  EXPECT_NEAR(static_cast<float>(big.width) / static_cast<float>(longText.width), 2.0f, 0.15f);
  EXPECT_GT(big.height, longText.height);
  EXPECT_GT(heavy.width, longText.width);
  EXPECT_EQ(longText.lines.size(), 1u);
}

TEST_F(TextMeasure, WrapsBetweenWordsWithinTheWidth) {
  // The limit is measured, not written down, so exactly the first two words fit on a line in
  // whatever font is found.
  int twoWords = Fonts::Layout("one two", 40, false, 0).width;
  TextLayout wrapped = Fonts::Layout("one two three", 40, false, twoWords);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_EQ(wrapped.lines[0], "one two");
  EXPECT_EQ(wrapped.lines[1], "three");
  EXPECT_LE(wrapped.width, twoWords);
  EXPECT_EQ(wrapped.height, Fonts::Layout("a\nb", 40, false, 0).height);

  // A word longer than a line is cut between letters, every piece within the width.
  int narrow = Fonts::Layout("WWW", 40, false, 0).width;
  // With room for three letters, ten would fall into lines of 3, 3, 3 and 1; the check asks for
  // three lines or more.
  TextLayout cut = Fonts::Layout("WWWWWWWWWW", 40, false, narrow);
  EXPECT_GE(cut.lines.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < cut.lines.size(); ++i) {
    EXPECT_LE(cut.lineWidths[i], narrow);
    joined += cut.lines[i];
  }
  // The pieces must join up to the input, so a cut may neither lose a letter nor add a hyphen.
  EXPECT_EQ(joined, "WWWWWWWWWW");

  // Newlines always break, and an empty line keeps its place.
  TextLayout lines = Fonts::Layout("a\n\nb", 40, false, 0);
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(TextMeasure, ComponentMeasuresInCanvasUnitsAtAnyScreenSize) {
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& label = uitest::MakeBox(canvas.gameObject(), "Label", {0, 0}, {300, 100});
  auto& text = label.AddComponent<Text>();
  text.text = "Tournament mode";
  text.fontSize = 50;
  Vector2 full = text.Measure(0);
  EXPECT_EQ(text.PixelSize(), 50);

  h.backend->SetSize(540, 960);
  // The canvas is matched by width, so 540 of 1080 gives a scale of 0.5 and 50 units become 25
  // pixels. No frame is run in between: the new size must count at once.
  EXPECT_EQ(text.PixelSize(), 25);
  Vector2 half = text.Measure(0);
  // The font is used at half the pixels, so the size in canvas units hardly changes.
  EXPECT_NEAR(half.x / full.x, 1.0f, 0.1f);

  // Wrapped to its own 300 units it takes two lines or more.
  h.backend->SetSize(1080, 1920);
  Vector2 wrapped = text.PreferredSize();
  EXPECT_LE(wrapped.x, 300.0f);
  EXPECT_GT(wrapped.y, full.y * 1.5f);
  text.wrap = false;
  // This exact comparison needs the screen back at 1080 × 1920, because `full` was measured at
  // that scale.
  EXPECT_EQ(text.PreferredSize(), full);
}

TEST_F(TextMeasure, CaretFollowsTheEndOfTheText) {
  enginetest::HeadlessApp h;
  Canvas& canvas = uitest::MakeCanvas(h.scene());
  GameObject& label = uitest::MakeBox(canvas.gameObject(), "Label", {100, 100}, {800, 100});
  auto& text = label.AddComponent<Text>();
  text.alignment = Alignment::MiddleLeft;
  // With no text yet, the caret stands at the left edge of the box, x = 100.
  ScreenRect empty = text.EndCaretRect(4);
  EXPECT_FLOAT_EQ(empty.x, 100.0f);
  EXPECT_FLOAT_EQ(empty.width, 4.0f);
  text.text = "abc";
  ScreenRect three = text.EndCaretRect(4);
  text.text = "abcdef";
  ScreenRect six = text.EndCaretRect(4);
  EXPECT_GT(three.x, empty.x);
  EXPECT_GT(six.x, three.x);
  // Vertically centred in the box.
  EXPECT_NEAR(six.y + six.height * 0.5f, 150.0f, 2.0f);

  // Wrapped into a narrow box, the end of a long text is lines further down.
  label.GetComponent<RectTransform>()->sizeDelta = {200, 100};
  text.alignment = Alignment::UpperLeft;
  text.text = "abc";
  ScreenRect oneLine = text.EndCaretRect(4);
  text.text = "abc abc abc abc abc abc abc abc";
  ScreenRect manyLines = text.EndCaretRect(4);
  // Screen y grows upwards, so a lower line has a smaller y.
  EXPECT_LT(manyLines.y, oneLine.y - oneLine.height * 1.5f);
  // The box now runs from 100 to 100 + 200 = 300, and the caret may not pass its right edge.
  EXPECT_LE(manyLines.x, 300.0f);
  text.wrap = false;
  EXPECT_FLOAT_EQ(text.EndCaretRect(4).y, oneLine.y);
}

}  // namespace
}  // namespace engine
