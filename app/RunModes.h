// The switches other programs start the launcher with. Each is a plain,
// case-sensitive substring test on the whole command line, program path
// included, read afresh on every call.
#pragma once

bool IsSetupSuccRun();     // "/setupsucc"
bool IsUninstallSuccRun(); // "/uninstallsucc"
bool IsShowDeskTopRun();   // "/ShowDeskTop"
