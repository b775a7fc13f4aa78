#include "game/ui/BallPopup.h"
