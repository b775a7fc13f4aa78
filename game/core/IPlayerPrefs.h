#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/JsonText.h"
#include "engine/assets/Reflect.h"
#include "engine/log/Log.h"

namespace engine {
class PrefsStore;
}

// Typed access to the player's saved state in the application's store. Booleans are stored as
// the integer 1 or 0; records (types with a Reflect of their public fields) as compact JSON
// with the members in declaration order.
class IPlayerPrefs {
 public:
  static void SetInt(const std::string& key, int32_t value);
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetBool(const std::string& key, bool value);
  // True only when the stored integer is exactly 1.
  static bool GetBool(const std::string& key, bool defaultValue = false);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Save();
  // Whether changes reach the profile. False before a profile is opened and when it could not be
  // taken for writing (another running game holds it, or it may not be written): the game then
  // plays on in memory, and neither the store nor the files beside it are written.
  static bool Saving();

  template <class T>
  static void Set(const std::string& key, T& data) {
    SetString(key, ToJson(data));
  }
  // No record when the key is absent or empty. Text that is not this record (bad JSON, nested
  // too deep, wrong member types) is warned about, naming the key, and reads as no record; a
  // member the record does not know (a save from another version) is warned about and skipped.
  template <class T>
  static std::optional<T> Get(const std::string& key) {
    if (!HasKey(key)) return std::nullopt;
    std::string text = GetString(key);
    if (text.empty()) return std::nullopt;
    return FromJson<T>(text, "store key '" + key + "'");
  }

  template <class T>
  static std::string ToJson(T& data) {
    return engine::WriteFields(data).dump();
  }
  template <class T>
  static std::optional<T> FromJson(const std::string& text, const std::string& where) {
    std::string why;
    std::optional<nlohmann::json> parsed = engine::ParseJson(text, why);
    if (!parsed || !parsed->is_object()) {
      engine::Log::Warning("The record in {} {}; reading it as no record", where,
                           parsed ? "is not a JSON object" : why);
      return std::nullopt;
    }
    T record{};
    std::vector<engine::PendingRef> refs;
    engine::Reflector reader(*parsed, "record", where, refs);
    record.Reflect(reader);
    if (reader.Finish() > reader.UnknownMembers()) {
      engine::Log::Warning("The record in {} does not match its type; reading it as no record", where);
      return std::nullopt;
    }
    return record;
  }

  // Whole-file records beside the store, in a folder of their own so that clearing them can
  // never touch the store's file. They belong to the profile like the store: while the store is
  // not Saving() they are read but never written, deleted or cleared.
  class FileData {
   public:
    // The folder, ending in "/"; empty when the store has no profile folder.
    static std::string DeviceDataPath();
    template <class T>
    static bool SaveFile(T& playerInfo, const std::string& filename) {
      return WriteText(filename, ToJson(playerInfo));
    }
    // The record in the file, or T's default when the file does not exist or does not hold one.
    template <class T>
    static T LoadFile(const std::string& filename) {
      std::optional<std::string> text = ReadText(filename);
      if (!text) return T{};
      return FromJson<T>(*text, "file '" + filename + "'").value_or(T{});
    }
    static bool DeleteFile(const std::string& filename);
    static bool Exists(const std::string& fileName);
    static std::vector<std::string> GetNamesFile();
    static void ClearSaveFile();

   private:
    // The file's path, or nothing (with an error) for a name that would leave the folder.
    static std::optional<std::filesystem::path> PathOf(const std::string& filename);
    static bool WriteText(const std::string& filename, const std::string& text);
    static std::optional<std::string> ReadText(const std::string& filename);
  };

 private:
  static engine::PrefsStore& Store();
};
