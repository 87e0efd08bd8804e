#include "support/TempAppEnv.h"
