/*
 * Hands out the installed audio link, or a silent one when none is set.
 */
#include "shell/audio_link.h"

namespace {

CAudioLink g_SilentAudio;
CAudioLink* g_pAudio = nullptr;

} // namespace

CAudioLink& GetAudioLink() {
    return g_pAudio ? *g_pAudio : g_SilentAudio;
}

void SetAudioLink(CAudioLink* link) {
    g_pAudio = link;
}
