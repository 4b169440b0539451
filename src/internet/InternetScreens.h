#pragma once
// Adds the internet screens to the screen registry (and the directory's procedures
// to the catalogue).
void registerInternetScreens();
