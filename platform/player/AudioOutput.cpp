#include "platform/player/AudioOutput.h"

#include <SDL.h>

SdlAudioOutput::~SdlAudioOutput() { close(); }

bool SdlAudioOutput::open() {
    if (device_ != 0) return true;
    if (!sdlStarted_) {
        // SDL would take SIGINT and SIGTERM for its own quit event, which
        // nobody reads here: the programs end on them themselves.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        sdlStarted_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No changes allowed: the queue is fed in exactly this format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlStarted_ = false;
        return false;
    }
    SDL_PauseAudioDevice(device_, 1);
    return true;
}

void SdlAudioOutput::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlStarted_ = false;
    }
}

bool SdlAudioOutput::queue(const uint8_t* data, int bytes) {
    return device_ != 0 && SDL_QueueAudio(device_, data, Uint32(bytes)) == 0;
}

int64_t SdlAudioOutput::queuedBytes() { return device_ != 0 ? int64_t(SDL_GetQueuedAudioSize(device_)) : 0; }

void SdlAudioOutput::clear() {
    if (device_ != 0) SDL_ClearQueuedAudio(device_);
}

void SdlAudioOutput::setPaused(bool paused) {
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}
