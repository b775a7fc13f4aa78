#include "engine/assets/JsonText.h"

#include <utility>
#include <vector>

namespace engine {

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string& error) {
  using Event = nlohmann::json::parse_event_t;
  bool tooDeep = false;
  // The parser itself keeps its own stack; the callback only stops it from building what would
  // be refused anyway.
  nlohmann::json::parser_callback_t keep = [&tooDeep](int depth, Event event, nlohmann::json&) {
    if ((event == Event::array_start || event == Event::object_start) && depth >= kMaxJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text.begin(), text.end(), keep);
  } catch (const nlohmann::json::parse_error& e) {
    error = std::string("is not valid JSON: ") + e.what();
    return std::nullopt;
  }
  if (tooDeep) {
    error = "nests deeper than " + std::to_string(kMaxJsonDepth) + " levels; refused";
    return std::nullopt;
  }
  return parsed;
}

bool NestsDeeperThan(const nlohmann::json& value, int limit) {
  std::vector<std::pair<const nlohmann::json*, int>> open{{&value, 0}};
  while (!open.empty()) {
    auto [node, depth] = open.back();
    open.pop_back();
    if (!node->is_structured()) continue;
    if (depth + 1 > limit) return true;
    for (const nlohmann::json& child : *node) open.emplace_back(&child, depth + 1);
  }
  return false;
}

std::string DescribeJson(const nlohmann::json& value, std::size_t longest) {
  if (NestsDeeperThan(value)) return std::string("a deeply nested ") + value.type_name();
  // Replace, not throw: a string built in code may not be valid UTF-8.
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > longest) text = text.substr(0, longest) + "...";
  return text;
}

}  // namespace engine
