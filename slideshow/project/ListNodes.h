#pragma once
#include "slideshow/project/MyRec.h"

#include <cstddef>
#include <cstdint>

class Clock;

// Identity counters of the two lists. They start at 0 with the main window and
// only grow, so Ids stay unique for the whole run (clearing the lists or
// opening a document does not reset them).
struct ItemIdCounters {
    int32_t Pictures = 0;  // pictures and clips
    int32_t Musics = 0;    // songs

    int32_t nextPicture() { return ++Pictures; }
    int32_t nextMusic() { return ++Musics; }
};

constexpr int kTemplateCount = 14;  // templates 0..13

// Numbers outside 0..13 (e.g. from a damaged settings file) mean template 0,
// so that every new item still gets a real transition and times.
int NormalTemplate(int number);

// The random choices of the templates, drawn from the program-wide generator,
// which the first draw seeds from the clock (injected for tests).
class TemplateRandom {
public:
    explicit TemplateRandom(Clock& clock) : clock_(clock) {}
    // A value in 0..n-1.
    int draw(int n);
    // One of the values.
    template <size_t N>
    int oneOf(const int (&values)[N]) {
        return values[draw(int(N))];
    }
    // Pull, push or pan; a pan never gets direction 0.
    void randomMotion(TMyRec& rec);

private:
    Clock& clock_;
    bool seeded_ = false;
};

// Gives a new picture or clip the display time, transition time, transition
// and motion of the template. position is the number of items before it.
void ApplyNewItemTemplate(TMyRec& rec, int templateNumber, int position, TemplateRandom& random);

// Adds a picture or clip at the end of the picture list, filled from D and the
// template. For a clip, D's duration, transition time and sound settings
// override the template's times; the template's transition and motion stay.
PMyRec AddNodeToList(MyRecList& vsttree, const TMyRec& D, int Template, ItemIdCounters& ids,
                     TemplateRandom& random);

// Adds a song at the end of the song list.
PMyRec AddMusicNodeToList(MyRecList& vsttree1, const TMyRec& D, ItemIdCounters& ids);
