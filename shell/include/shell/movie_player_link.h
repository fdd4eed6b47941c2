#pragma once

class CAudioLink;

// The audio link of the game: movies play through the movie player of the sound library, with
// the sound device when sound is on. Streams stay those of the silent link.
CAudioLink& GetMediaAudioLink();
// Installs it as the shell's audio link.
void InstallMediaAudioLink();
