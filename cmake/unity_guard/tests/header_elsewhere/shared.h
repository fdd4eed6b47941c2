/*
 * Adds a limit and passes deep.h on to its includers.
 */
#ifndef SHARED_H
#define SHARED_H
#include "deep.h"
#define SHARED_LIMIT 4
#endif
