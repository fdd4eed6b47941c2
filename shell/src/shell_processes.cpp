/*
 * Puts the shell's mouse, picture, voice copy and movie services in place in one call.
 */
#include "shell/shell_processes.h"

#include "shell/copy_voices_task.h"
#include "shell/mouse.h"
#include "shell/movie.h"
#include "shell/picture_screen.h"

void InstallShellProcesses() {
    InstallMouseServices();
    InstallPictureServices();
    InstallVoiceCopyServices();
    InstallMovieServices();
}
