#include "game/ui/JoystickPopup.h"
