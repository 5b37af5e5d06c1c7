/*
 * Asks the C library to return its unused heap memory to the system.
 */
#include "platform/Memory.h"

#include <malloc.h>

void TrimWorkingSet() { malloc_trim(0); }
