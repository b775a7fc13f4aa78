/*
 * Checks the reader and the writer of server-sent event streams. One sample stream mixes line
 * endings, comments, repeated fields and odd lines, and is fed whole, in two pieces and byte by
 * byte, with the same events expected each time. The parser keeps unfinished lines and events
 * between Feed calls, so each test starts with a new one. The writer is checked by parsing its
 * output and by comparing exact text.
 */
#include "services/api/Sse.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "services/api/Limits.h"

namespace services::api {

// GoogleTest finds this by argument-dependent lookup, so it stands outside the unnamed namespace
// below.
void PrintTo(const SseEvent& event, std::ostream* out) {
  *out << "{id \"" << event.id << "\", event \"" << event.event << "\", data \"" << event.data << "\"}";
}

namespace {

using namespace std::string_literals;
using Events = std::vector<SseEvent>;

// A stream with every kind of line the reader must handle, and what it holds.
const std::string kStream = std::string("\xEF\xBB\xBF") +
                            ": hello\n"
                            "id: 1\r\n"
                            "event: lobby-changed\r\n"
                            "data: {\"version\":1}\r\n"
                            "\r\n"
                            "retry: 3000\r"
                            "data:first\r"
                            "data:  second\r"
                            "\r"
                            "id: 2\n"
                            "data\n"
                            "data:\n"
                            "colour: red\n"
                            "\n"
                            "event: named but empty\n"
                            "\n"
                            "id: 3\n"
                            "id: bad\0id\n"
                            "event: kicked\n"
                            "data: {\"lobbyId\":\"L1\"}\n"
                            ":keep-alive\r\n"
                            "\r\n"
                            "id\n"
                            "data: x: y\n"
                            "\n"
                            "data: never finished\n"s;
// An id lasts until replaced, so the second event still has "1". The id containing a NUL is
// ignored and "3" stays, while a bare "id" line resets it to empty. Only one space after the colon
// is dropped, which leaves " second". Two empty data lines join to a single line break. The block
// without data and the unfinished last block give no event.
const Events kHeld = {
    {"1", "lobby-changed", "{\"version\":1}"},
    {"1", "message", "first\n second"},
    {"2", "message", "\n"},
    {"3", "kicked", "{\"lobbyId\":\"L1\"}"},
    {"", "message", "x: y"},
};

// Collects what each chunk completes. The caller owns the parser and can inspect its state
// afterwards.
Events FeedAll(SseParser& parser, const std::vector<std::string_view>& chunks) {
  Events events;
  for (std::string_view chunk : chunks) {
    for (SseEvent& event : parser.Feed(chunk)) events.push_back(std::move(event));
  }
  return events;
}

TEST(SseParser, ReadsEveryKindOfLine) {
  SseParser parser;
  EXPECT_EQ(FeedAll(parser, {kStream}), kHeld);
  EXPECT_EQ(parser.comments(), 2u);
  EXPECT_EQ(parser.lastEventId(), "");
  EXPECT_FALSE(parser.failed());
}

TEST(SseParser, ReadsTheSameHoweverTheBytesArrive) {
  const std::string_view stream = kStream;
  // Both ends are included, so an empty chunk is tried on either side. Other cuts fall inside the
  // byte order mark and between CR and LF.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SseParser parser;
    EXPECT_EQ(FeedAll(parser, {stream.substr(0, cut), stream.substr(cut)}), kHeld) << "split at " << cut;
    EXPECT_EQ(parser.comments(), 2u) << "split at " << cut;
  }
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < stream.size(); ++i) bytes.push_back(stream.substr(i, 1));
  SseParser parser;
  EXPECT_EQ(FeedAll(parser, bytes), kHeld);
}

TEST(SseParser, ACrAtTheEndOfAChunkPairsWithTheLfThatStartsTheNext) {
  SseParser parser;
  // If the LF counted as a line of its own, it would be a blank line and end the event after "a".
  // The last CR follows another CR, so it is the blank line that ends the event.
  EXPECT_EQ(FeedAll(parser, {"data: a\r", "\ndata: b\r", "\r"}), (Events{{"", "message", "a\nb"}}));
}

TEST(SseParser, AnEventPastTheLimitFailsTheStream) {
  SseParser parser;
  const std::string line = "data: " + std::string(1000, 'x') + "\n";
  std::size_t fed = 0;
  // No blank line is ever sent, so one event keeps growing by 1007 bytes a round. The bound ends
  // the loop even if the parser never fails.
  while (fed <= 2 * kMaxSseEventBytes && !parser.failed()) {
    EXPECT_TRUE(parser.Feed(line).empty());
    fed += line.size();
  }
  EXPECT_TRUE(parser.failed());
  EXPECT_GT(fed, kMaxSseEventBytes);
  // Failure is final: even a complete event sent afterwards yields nothing.
  EXPECT_TRUE(parser.Feed("\n\ndata: later\n\n").empty());
}

TEST(SseFormat, WritesWhatTheParserReadsBack) {
  const Events events = {
      {"7", "lobby-changed", "{\"version\":7}"},
      {"8", "resync", "one\ntwo\n\nfour"},
      {"8", "message", ""},
      {"9", "kicked", " leading space"},
  };
  std::string stream = FormatSseComment("connected");
  stream += FormatSseEvent("7", "lobby-changed", "{\"version\":7}");
  // CRLF counts as one break and each lone CR as another, so the data reads back as
  // "one\ntwo\n\nfour".
  stream += FormatSseEvent("8", "resync", "one\r\ntwo\r\rfour");
  stream += FormatSseComment("keep-alive\nstill here");
  // With an empty id the reader keeps "8", an empty name reads as "message", and empty data still
  // makes an event.
  stream += FormatSseEvent("", "", "");
  // Line breaks are dropped from the id and the name, where they would otherwise start a new
  // field.
  stream += FormatSseEvent("9\n", "kic\r\nked", " leading space");
  SseParser parser;
  EXPECT_EQ(FeedAll(parser, {stream}), events);
  // The comment with a line break is written as two comment lines, which makes three in all.
  EXPECT_EQ(parser.comments(), 3u);

  EXPECT_EQ(FormatSseEvent("12", "lobby-changed", "{}"), "id: 12\nevent: lobby-changed\ndata: {}\n\n");
  EXPECT_EQ(FormatSseComment("ping"), ": ping\n\n");
}

}  // namespace
}  // namespace services::api
