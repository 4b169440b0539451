#pragma once

// Adds the login's screens that others open by name (the server information window).
void registerLoginScreens();
