#pragma once

// Every screen library adds its screens to the registry; called once at start.
void registerAllScreens();
