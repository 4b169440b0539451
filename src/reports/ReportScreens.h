#pragma once

// Adds the reports menu and the reports to the screen registry.
void registerReportScreens();
