#pragma once
// Hands memory that the program no longer uses back to the system (the
// process's working set trimmed), so that pictures freed while paging through
// a collection do not pile up.
void TrimWorkingSet();
