#include "game/shop/JoystickPopup.h"
