#pragma once
#define FAST_PATH 1 // batch-note 2 {{defined here}}
