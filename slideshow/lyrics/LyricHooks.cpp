/*
 * Forwards each lyric hook to the free loader functions that work on the shared LyricState. While
 * a change announced by SongStarts is pending, a call is queued behind the newest change instead
 * of being run. songStartAt is asked once per output frame. It takes every change whose time has
 * come, runs that change's queued calls in order, and records the change's lyric clock start.
 */
#include "slideshow/lyrics/LyricHooks.h"

#include "slideshow/lyrics/KaraokeScripts.h"

ExportLyrics::ExportLyrics(std::shared_ptr<LyricState> state, std::vector<LyricSong> songs)
    : state_(state ? std::move(state) : std::make_shared<LyricState>()), songs_(std::move(songs)) {}

void ExportLyrics::carryOut(std::function<void()> call) {
    {
        std::lock_guard lock(changesMutex_);
        // Appending to the back ties the call to the last SongStarts made, even when several
        // changes are still pending.
        if (!pending_.empty()) {
            pending_.back().calls.push_back(std::move(call));
            return;
        }
    }
    call();
}

void ExportLyrics::LoadKscFile(int songIndex) {
    carryOut([this, songIndex] { ::LoadKscFile(*state_, songs_, songIndex); });
}

void ExportLyrics::SetLRC(int songIndex) {
    carryOut([this, songIndex] { ::SetLRC(*state_, songs_, songIndex); });
}

void ExportLyrics::SetLrcProperty(const QString& style) {
    carryOut([this, style] {
        std::lock_guard lock(state_->mutex);
        ::SetLrcProperty(state_->style, style);
    });
}

void ExportLyrics::ResetLyricPositions() {
    carryOut([this] {
        std::lock_guard lock(state_->mutex);
        state_->karaoke.resetPositions();
        state_->lines.LrcIndex = 0;
    });
}

void ExportLyrics::SongStarts(int64_t at, int64_t songStartTime) {
    std::lock_guard lock(changesMutex_);
    pending_.push_back(Change{at, songStartTime, {}});
}

int64_t ExportLyrics::songStartAt(int64_t pts) {
    // Every change due by pts is carried out, and the last one sets the clock. Example: with
    // changes pending at 100 and 200, pts 250 runs both and returns the second's songStartTime.
    for (;;) {
        Change due;
        {
            std::lock_guard lock(changesMutex_);
            if (pending_.empty() || pending_.front().at > pts) return songStartTime_;
            due = std::move(pending_.front());
            pending_.pop_front();
        }
        // The loaders take the lyrics' own lock; none is held here.
        for (const std::function<void()>& call : due.calls) call();
        songStartTime_ = due.songStartTime;
    }
}
