/*
 * Checks JSON received from outside and copies it into typed values, reporting the first fault
 * with the path where it lies. ParseObject turns the text into a tree, and FieldReader and
 * ValueReader then walk it. They share one error slot owned by their caller: once it is filled,
 * later reads do nothing, so the first fault is the one reported. The json value and the slot must
 * outlive the readers, which hold only pointers to them.
 */
#include "services/api/FieldReader.h"

#include "services/api/Limits.h"

namespace services::api {

namespace {

// How deep the text nests, counting brackets outside strings. Stops as soon as it passes `limit`.
bool NestsWithin(std::string_view text, int limit) {
  // With a limit of 2, "[[1]]" passes and "[[[" stops at the third bracket.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so \" does not end the string and brackets
      // behind it still count as text.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closer is the parser's to refuse; it must not buy room for deeper nesting.
      --depth;
    }
  }
  return true;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  // Counts the bytes that start a character: UTF-8 continuation bytes have the form 10xxxxxx, so
  // C3 A9 counts as one.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string Amount(std::size_t n, bool characters) {
  return std::to_string(n) + (characters ? (n == 1 ? " character" : " characters") : (n == 1 ? " byte" : " bytes"));
}

}  // namespace

Result<Json> ParseObject(std::string_view body) {
  if (!NestsWithin(body, kMaxJsonDepth)) {
    return Error{ErrorCode::InvalidJson, "the body nests deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
  }
  // With exceptions off, a syntax error comes back as a discarded value, which must be tested
  // before any other use.
  Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return Error{ErrorCode::InvalidJson, "the body is not valid JSON"};
  if (!json.is_object()) return Error{ErrorCode::InvalidJson, "the body is not a JSON object"};
  return json;
}

std::optional<Error> TextFault(std::string_view text, const TextRule& rule) {
  // The length is judged before the content, and an allowed empty text skips the length test
  // whatever the minimum.
  if (!(text.empty() && rule.emptyAllowed)) {
    const std::size_t length = rule.countCharacters ? CharacterCount(text) : text.size();
    if (length < rule.minLength) {
      return Error{rule.lengthError, "shorter than " + Amount(rule.minLength, rule.countCharacters)};
    }
    if (length > rule.maxLength) {
      return Error{rule.lengthError, "longer than " + Amount(rule.maxLength, rule.countCharacters)};
    }
  }
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!rule.alphabet.empty()) {
      // When an alphabet is set, it alone decides and controlsAllowed is not consulted.
      if (rule.alphabet.find(c) == std::string_view::npos) {
        return Error{ErrorCode::InvalidField, "has a character outside \"" + std::string(rule.alphabet) + "\""};
      }
    } else if (!rule.controlsAllowed && (byte < 0x20 || byte == 0x7F)) {
      return Error{ErrorCode::InvalidField, "has a control character"};
    }
  }
  return std::nullopt;
}

void ValueReader::Fail(std::string_view what, ErrorCode code) {
  if (!ok()) return;
  *error_ = Error{code, (path_.empty() ? std::string() : path_ + ": ") + std::string(what)};
}

// Also false after an earlier failure, even if `holds` is true, so callers must return on false
// before touching the value.
bool ValueReader::Expect(bool holds, std::string_view what) {
  if (!ok()) return false;
  if (!holds) Fail(what);
  return holds;
}

void ValueReader::FailRange(long long value, long long min, long long max) {
  Fail(std::to_string(value) + " is out of range " + std::to_string(min) + ".." + std::to_string(max));
}

// A separate overload for unsigned numbers, as 18446744073709551615 forced into a signed type
// would be reported as -1.
void ValueReader::FailRange(unsigned long long value, long long min, long long max) {
  Fail(std::to_string(value) + " is out of range " + std::to_string(min) + ".." + std::to_string(max));
}

void ValueReader::Read(bool& out) {
  if (!Expect(value_->is_boolean(), "not true or false")) return;
  out = value_->get<bool>();
}

void ValueReader::Read(std::string& out, const TextRule& rule) {
  if (!Expect(value_->is_string(), "not text")) return;
  const std::string& text = value_->get_ref<const std::string&>();
  // `out` is assigned only after the text has passed, so a fault leaves it unchanged.
  if (std::optional<Error> fault = TextFault(text, rule)) return Fail(fault->message, fault->code);
  out = text;
}

void ValueReader::Read(Timestamp& out) {
  const std::string_view what = "not a UTC time like 2026-12-24T13:45:00.123Z";
  if (!Expect(value_->is_string(), what)) return;
  std::optional<Timestamp> moment = ParseTimestamp(value_->get_ref<const std::string&>());
  if (!moment) return Fail(what);
  out = *moment;
}

// The pointer leads into the object itself and is valid only while that object lives unchanged.
const Json* FieldReader::Find(std::string_view name) const {
  auto found = object_->find(name);
  return found == object_->end() ? nullptr : &*found;
}

void FieldReader::Fail(std::string_view name, std::string_view what, ErrorCode code) {
  if (!ok()) return;
  *error_ = Error{code, PathOf(name) + ": " + std::string(what)};
}

std::string FieldReader::PathOf(std::string_view name) const {
  // Inside "playerData[0]" the field "index" becomes "playerData[0].index"; at the top level the
  // name stands alone.
  return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
}

}  // namespace services::api
