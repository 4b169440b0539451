#pragma once

// Adds the catalogue screens to the screen registry; the program calls it once at start.
void registerCatalogueScreens();
