/*
 * Writes server-sent events as text and reads them back from chunks cut at any point. Feed splits
 * the bytes into lines, keeping a partial one in line_ between calls, and hands each finished line
 * to EndLine, which gathers fields until a blank line closes the event. The half-built event and
 * the last id also carry over, so one parser serves one stream.
 */
#include "services/api/Sse.h"

#include "services/api/Limits.h"

namespace services::api {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c != '\r' && c != '\n') line += c;
  }
  return line;
}

// Each line of `text` (breaks: CRLF, LF, CR) written as "<prefix><line>\n".
void PutLines(std::string& out, std::string_view prefix, std::string_view text) {
  std::size_t start = 0;
  // Runs once more after a final break, so "a\n" goes out as "a" and an empty line, and empty text
  // still gives one line.
  while (true) {
    const std::size_t end = text.find_first_of("\r\n", start);
    out += prefix;
    out += text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    out += '\n';
    if (end == std::string_view::npos) return;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

}  // namespace

std::string FormatSseEvent(std::string_view id, std::string_view eventName, std::string_view data) {
  std::string out;
  if (const std::string line = OneLine(id); !line.empty()) out += "id: " + line + "\n";
  if (const std::string line = OneLine(eventName); !line.empty()) out += "event: " + line + "\n";
  PutLines(out, "data: ", data);
  out += '\n';
  return out;
}

std::string FormatSseComment(std::string_view text) {
  std::string out;
  PutLines(out, ": ", text);
  out += '\n';
  return out;
}

std::vector<SseEvent> SseParser::Feed(std::string_view bytes) {
  std::vector<SseEvent> out;
  std::size_t at = 0;
  while (!failed_ && at < bytes.size()) {
    if (afterCr_) {
      afterCr_ = false;
      // The LF of a CRLF whose CR ended the last chunk.
      if (bytes[at] == '\n') {
        ++at;
        continue;
      }
    }
    const std::size_t end = bytes.find_first_of("\r\n", at);
    const std::size_t stop = end == std::string_view::npos ? bytes.size() : end;
    line_.append(bytes.substr(at, stop - at));
    // The unfinished line counts too, so a stream that sends no breaks cannot grow the buffer
    // without end. Events completed earlier in this call are still returned.
    if (line_.size() + data_.size() > kMaxSseEventBytes) {
      failed_ = true;
      break;
    }
    if (end == std::string_view::npos) break;
    if (bytes[end] == '\r') {
      if (end + 1 < bytes.size()) {
        at = end + (bytes[end + 1] == '\n' ? 2 : 1);
      } else {
        // The line ends now instead of waiting for a possible LF; without the flag, that LF would
        // read as a blank line and close the event early.
        afterCr_ = true;
        at = end + 1;
      }
    } else {
      at = end + 1;
    }
    EndLine(out);
  }
  return out;
}

void SseParser::EndLine(std::vector<SseEvent>& out) {
  std::string_view line = line_;
  if (firstLine_) {
    firstLine_ = false;
    // Tested on the whole line, so a mark split between chunks is still found.
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  }
  if (line.empty()) {
    // An event with no data line is dropped, but an id it carried stays. An empty data line does
    // count, as it leaves "\n" here.
    if (!data_.empty()) {
      data_.pop_back();  // the break after the last data line
      out.push_back({lastEventId_, event_.empty() ? "message" : event_, std::move(data_)});
    }
    data_.clear();
    event_.clear();
  } else if (line.front() == ':') {
    ++comments_;
  } else {
    const std::size_t colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    if (field == "data") {
      data_.append(value);
      data_ += '\n';
    } else if (field == "event") {
      event_ = value;
    } else if (field == "id") {
      // An id holding a NUL is ignored and the previous one kept.
      if (value.find('\0') == std::string_view::npos) lastEventId_ = value;
    }
    // "retry" and any other field: nothing this client uses.
  }
  // Cleared last, because the views above point into line_.
  line_.clear();
}

}  // namespace services::api
