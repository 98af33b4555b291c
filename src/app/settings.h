#pragma once
// The settings reader lives in core (the command-line tool reads it without the application's
// libraries); this name stays for the main window's header until it includes core/settings.h.
#include "core/settings.h"
