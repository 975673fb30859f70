#include "platform/player/AudioOutput.h"

#include <SDL.h>

#include <chrono>

int64_t AudioOutput::nowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SdlAudioOutput::~SdlAudioOutput() { close(); }

void SdlAudioOutput::callback(void* self, uint8_t* stream, int len) {
    static_cast<SdlAudioOutput*>(self)->source_(stream, len);
}

bool SdlAudioOutput::open(Source source) {
    if (device_ != 0) return true;
    if (!sdlStarted_) {
        // SDL would take SIGINT and SIGTERM for its own quit event, which
        // nobody reads here: the programs end on them themselves.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        sdlStarted_ = true;
    }
    source_ = std::move(source);
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;  // 23 ms: the step of the device's pulls
    want.callback = &SdlAudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: the source fills exactly this format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlStarted_ = false;
        return false;
    }
    bufferFrames_ = have.samples;
    SDL_PauseAudioDevice(device_, 0);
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
    source_ = nullptr;
}

bool SdlAudioOutput::lost() const {
    // SDL stops a device that was disconnected and never starts it again.
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}
