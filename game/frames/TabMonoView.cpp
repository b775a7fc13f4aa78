#include "game/frames/TabMonoView.h"
