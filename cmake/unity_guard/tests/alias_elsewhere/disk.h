#pragma once
#include "paths.h"
namespace disk = store::files; // batch-note {{declared here}}
