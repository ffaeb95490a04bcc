#pragma once

#include "WindowContext.h"

class Application;

// Registers the factory of every window of the program under its name.
void registerWindows(WindowContext context, Application& application);
