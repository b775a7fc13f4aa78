#include "game/shop/BallPopup.h"
