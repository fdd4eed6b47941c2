#pragma once

// The leak checker's settings for a test program that draws through Mesa's OpenGL driver. The
// driver's libraries are opened and closed at run time, and the leak checker's record of their
// thread-local blocks can be left stale, so that its tracer crashed at the program's exit while it
// read them. It reads no thread-local storage here: that can only report more, never hide a leak;
// what the loader and the window libraries keep through that storage for the whole process is
// suppressed. Include it in one source file of the program.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libSDL2-2.0.so\n"
           "leak:_dl_map_object_deps\n"
           "leak:add_to_global_resize\n";
}
