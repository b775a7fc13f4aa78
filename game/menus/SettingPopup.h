#pragma once

#include "game/frames/MonoFrame.h"

// Holds the music, sound and vibration switches and the settings panel.
class SettingPopup : public MonoFrame {
  ENGINE_COMPONENT(SettingPopup)
};
