#include "game/ui/TabMonoView.h"
