#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/loop/FrameSystem.h"

// FNV-1a, 64 bits: small, byte by byte and the same on every machine, which is all a trace
// of a seeded run needs.
class Fnv1a64 {
 public:
  static constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
  static constexpr uint64_t kPrime = 0x100000001b3ull;

  void Add(const void* bytes, std::size_t size);
  // The float's own bits, so a difference in the last place shows.
  void Add(float value);
  uint64_t Value() const { return value_; }
  // Sixteen lower-case hex digits.
  std::string Hex() const;

 private:
  uint64_t value_ = kOffsetBasis;
};

// The fingerprint of a run: after every frame, the puck's and both paddles' positions (x then
// y, in that order) go into one hash. Two runs with the same seed and flags give the same
// hash, and a change that makes a match play differently, however slightly, changes it.
class TraceHash : public engine::FrameSystem {
 public:
  void OnFrameEnd(engine::Application& app) override;

  const Fnv1a64& Hash() const { return hash_; }
  int64_t Frames() const { return frames_; }
  // The line `airhockey --trace-hash` prints: "trace-hash <hex> frames <n>".
  std::string Line() const;

 private:
  Fnv1a64 hash_;
  int64_t frames_ = 0;
};
