// The launcher's self-update: once per run, after the login page has arrived,
// the operator's update descriptor is fetched and, when a newer version
// applies, its installer is downloaded and started.
#pragma once

// Starts the version check; every later call in the same run does nothing.
void StartVersionCheck();
