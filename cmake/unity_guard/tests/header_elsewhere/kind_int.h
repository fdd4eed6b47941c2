#pragma once
inline const char* Kind(int) { // batch-note {{declared here}}
    return "Kind(int)";
}
