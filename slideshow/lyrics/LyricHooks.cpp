#include "slideshow/lyrics/LyricHooks.h"

#include "slideshow/lyrics/KaraokeScripts.h"

ExportLyrics::ExportLyrics(std::shared_ptr<LyricState> state, std::vector<LyricSong> songs)
    : state_(state ? std::move(state) : std::make_shared<LyricState>()), songs_(std::move(songs)) {}

void ExportLyrics::LoadKscFile(int songIndex) { ::LoadKscFile(*state_, songs_, songIndex); }

void ExportLyrics::SetLRC(int songIndex) { ::SetLRC(*state_, songs_, songIndex); }

void ExportLyrics::SetLrcProperty(const QString& style) {
    std::lock_guard lock(state_->mutex);
    ::SetLrcProperty(state_->style, style);
}

void ExportLyrics::ResetLyricPositions() {
    std::lock_guard lock(state_->mutex);
    state_->karaoke.resetPositions();
    state_->lines.LrcIndex = 0;
}
