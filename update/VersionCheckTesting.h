// For tests only: lets one test process run the once-per-run check again.
#pragma once

void ResetVersionCheckForTesting();
