#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop/RendererChoice.h"
#include "game/core/Settings.h"

// What the command line asked of the game.
struct Options {
  bool headless = false;
  std::optional<int64_t> frames;
  std::optional<uint64_t> seed;
  std::optional<std::string> profile;
  std::optional<std::string> screenshot;  // PNG file
  double at = 0.0;                        // seconds of the run when the screenshot is taken
  std::optional<double> atResult;         // or this long after the last match's result screen opens
  std::optional<std::string> show;        // a window to open over the menu (BallPopup, SettingPopup...)
  int width = 1080;                       // screenshot size, and the headless screen's
  int height = 1920;
  std::optional<Settings::GameMode> mode;  // start a match at once
  Settings::Difficulty difficulty = Settings::Difficulty::Easy;
  bool autoplay = false;
  int matches = 1;
  bool report = false;
  bool traceHash = false;  // print the run's trace hash at the end (headless only)
  std::optional<std::string> services;  // "embedded" or http://host:port, in place of the setting
  bool netPanel = false;  // the developer's panel for a direct network game, without the lobby
  bool noAds = false;     // the ad network stays off: repeatable runs, offline play
  bool dev = false;       // developer switches in the settings popup
  std::optional<engine::RendererRequest> renderer;  // a window's; chosen for the machine when not given
  // An online match played without taps: make a private lobby, join one by its code, or
  // quick-join a public one; then ready up, play and go back to the lobby, --matches times.
  enum class Online { Create, JoinCode, Quick };
  std::optional<Online> online;
  std::string lobbyCode;               // join-code's
  std::optional<std::string> name;     // the online name
  std::optional<double> pace;          // game seconds per wall second of a headless run
  double timeout = 600.0;              // wall seconds an online run may take in all
  bool help = false;

  // Whether a --mode run ends once its matches are played. A script's headless run does; a
  // window stays on the last result screen as after any match, until it is closed (or --frames
  // or --screenshot ends it), and a picture of that screen waits for it too.
  bool QuitsAfterMatches() const { return headless && !atResult; }
  // An online headless run keeps to the wall clock, the other player's and the relay's; other
  // headless runs go as fast as they can unless told a pace.
  double HeadlessPace() const { return pace.value_or(online ? 1.0 : 0.0); }
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the line was understood
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();
