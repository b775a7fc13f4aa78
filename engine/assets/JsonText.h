#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// How deep a document may nest. Our scenes and frames stay well under 20; a deeper one is a
// damaged file or a hostile save, and printing or walking it by recursion would blow the stack.
inline constexpr int kMaxJsonDepth = 64;

// The JSON in `text`, or nothing with `error` saying why, worded to follow the document's name:
// not JSON (with the parser's message), or nested deeper than kMaxJsonDepth, which is refused
// without building the deep part.
std::optional<nlohmann::json> ParseJson(std::string_view text, std::string& error);

// Whether `value` nests deeper than `limit` arrays and objects, found without recursing.
bool NestsDeeperThan(const nlohmann::json& value, int limit = kMaxJsonDepth);

// A short form of `value` for messages: at most `longest` characters, never recursing into a
// value that nests too deep to print.
std::string DescribeJson(const nlohmann::json& value, std::size_t longest = 48);

}  // namespace engine
