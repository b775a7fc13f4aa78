#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/core/Settings.h"

// The names the command line reads and the reports print for the modes and the bots, one table
// each, so the parser, its messages and the reports can never disagree.
template <class E, std::size_t N>
using NameTable = std::array<std::pair<std::string_view, E>, N>;

inline constexpr NameTable<Settings::GameMode, 3> kModeNames{{
    {"one-player", Settings::GameMode::OnePlayer},
    {"two-player", Settings::GameMode::TwoPlayer},
    {"challenge", Settings::GameMode::Challenge},
}};

inline constexpr NameTable<Settings::Difficulty, 4> kDifficultyNames{{
    {"easy", Settings::Difficulty::Easy},
    {"medium", Settings::Difficulty::Medium},
    {"hard", Settings::Difficulty::Hard},
    {"insane", Settings::Difficulty::Insane},
}};

template <class E, std::size_t N>
std::optional<E> FromName(const NameTable<E, N>& table, std::string_view name) {
  for (const auto& [n, value] : table) {
    if (n == name) return value;
  }
  return std::nullopt;
}

template <class E, std::size_t N>
std::string NameOf(const NameTable<E, N>& table, E value) {
  for (const auto& [n, v] : table) {
    if (v == value) return std::string(n);
  }
  return "?";
}

// "a, b or c", for messages and the help text.
template <class E, std::size_t N>
std::string Choices(const NameTable<E, N>& table) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) text += i + 1 == N ? " or " : ", ";
    text += table[i].first;
  }
  return text;
}
