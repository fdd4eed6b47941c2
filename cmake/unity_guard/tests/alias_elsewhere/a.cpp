// alone-no-diagnostics
#include "disk.h"
#include "paths.h"

// At namespace scope, outside any namespace of a.cpp's own: later files of the batch see them.
namespace fs = store::files; // batch-note 5 {{declared here}}
namespace both = store::files;

int SizeInA() {
    return fs::Size(fs::Path{}) + disk::Size({}) + both::Size({});
}
