#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Server-sent events, the framing of the lobby event stream: what the server writes and the
// incremental reader the client feeds with whatever the socket hands it.
namespace services::api {

struct SseEvent {
  std::string id;     // the stream's last event id when the event completed
  std::string event;  // "message" when the event named none
  std::string data;   // its data lines joined by "\n"
  bool operator==(const SseEvent&) const = default;
};

// "id: <id>\nevent: <name>\ndata: <line>\n...\n\n"; an empty id or name is left out. Line breaks
// in the id or the name are dropped (they would start a field of their own); data with line
// breaks goes out as several data lines and reads back the same, with "\n" for each break.
std::string FormatSseEvent(std::string_view id, std::string_view eventName, std::string_view data);
// A comment, which keeps a quiet stream's link busy so that a dead one is noticed.
std::string FormatSseComment(std::string_view text);

// Reads a stream in chunks of any size: lines end in CRLF, LF or CR, even when a chunk splits the
// pair; comments are counted; "retry" and unknown fields are ignored; a leading byte-order mark
// is skipped. An event past kMaxSseEventBytes fails the reader for good, as a broken stream.
class SseParser {
 public:
  // The events the bytes complete, in order.
  std::vector<SseEvent> Feed(std::string_view bytes);

  const std::string& lastEventId() const { return lastEventId_; }
  std::size_t comments() const { return comments_; }
  bool failed() const { return failed_; }

 private:
  void EndLine(std::vector<SseEvent>& out);

  std::string line_;
  bool afterCr_ = false;
  bool firstLine_ = true;
  std::string data_;
  std::string event_;
  std::string lastEventId_;
  std::size_t comments_ = 0;
  bool failed_ = false;
};

}  // namespace services::api
