/*
 * Fills new list items. AddNodeToList appends a picture or clip, copies its media fields from D,
 * gives it a new Id from the picture counter, and lets ApplyNewItemTemplate set the times,
 * transition and motion. For a clip, D's timing and sound settings then overwrite the template's
 * times. TemplateRandom supplies the random choices of the templates from the program-wide
 * generator, which it seeds on its first draw. AddMusicNodeToList does the same for songs, using
 * the music counter and fixed times instead of a template.
 */
#include "slideshow/project/ListNodes.h"

#include "platform/base/ProgramRandom.h"
#include "platform/base/Services.h"

namespace {

// Times are in microseconds, so 1600000 below is 1.6 s and 2600000 is 2.6 s.
constexpr int64_t Second = 1000000;

void setTimes(TMyRec& rec, int64_t pictureDelay, int64_t transitionDelay) {
    rec.PictureDelay = pictureDelay;
    rec.TransitionDelay = transitionDelay;
}

}  // namespace

// A number from 0 to 13 stays as it is; 14 or -1 becomes template 0.
int NormalTemplate(int number) { return number >= 0 && number < kTemplateCount ? number : 0; }

int TemplateRandom::draw(int n) {
    // Seeded once: reseeding from the millisecond tick before every draw gave
    // the same value for every draw within one tick, so whole runs of items
    // got one transition and one motion.
    if (!seeded_) {
        // The seed is set only on this object's first draw. A second TemplateRandom would seed the
        // shared generator again.
        ProgramRandom::setSeed(clock_.tickMilliseconds());
        seeded_ = true;
    }
    return ProgramRandom::next(n);
}

void TemplateRandom::randomMotion(TMyRec& rec) {
    // PushPullLen is 1 to 3. Value 3 draws a direction from 1 to 8; the others draw one from 0 to
    // 8.
    rec.PushPullLen = uint8_t(draw(3) + 1);
    rec.LenDirection = uint8_t(rec.PushPullLen == 3 ? draw(8) + 1 : draw(9));
}

void ApplyNewItemTemplate(TMyRec& rec, int templateNumber, int position, TemplateRandom& random) {
    static constexpr int Film[] = {129, 130, 133, 134};
    static constexpr int Tide[] = {124, 125, 126, 127};
    static constexpr int Transformer[] = {135, 136, 132, 131};
    static constexpr int Scatter[] = {149, 164, 153, 143, 118};
    static constexpr int Magic[] = {139, 140, 141, 142};
    static constexpr int Line[] = {170, 137, 171, 138};
    static constexpr int Scroll[] = {14, 15};
    // A negative position would make p % 2 and p % 4 negative and index outside Magic and Line.
    // Clamping it to 0 keeps those cases in range.
    const int p = position < 0 ? 0 : position;

    switch (NormalTemplate(templateNumber)) {
    case 0:
        // Any of transitions 1 to 176, since draw(176) gives 0 to 175.
        rec.TransitionID = random.draw(176) + 1;
        setTimes(rec, 3 * Second, 1 * Second);
        break;
    case 1:
        random.randomMotion(rec);
        rec.TransitionID = 119;
        setTimes(rec, 5 * Second, 1600000);
        break;
    case 2:
        rec.TransitionID = random.oneOf(Film);
        setTimes(rec, 3 * Second, 1 * Second);
        break;
    case 3:
        rec.TransitionID = random.oneOf(Tide);
        setTimes(rec, 3 * Second, 1 * Second);
        break;
    case 4:
        rec.PushPullLen = uint8_t(random.draw(2) + 1);  // pull or push
        rec.LenDirection = uint8_t(random.draw(4));     // a corner
        rec.TransitionID = 168;
        setTimes(rec, 3 * Second, 2600000);
        break;
    case 5:
        rec.TransitionID = random.oneOf(Transformer);
        setTimes(rec, 3 * Second, 1 * Second);
        break;
    case 6:
        rec.TransitionID = random.oneOf(Scatter);
        setTimes(rec, 3 * Second, 1 * Second);
        break;
    case 7:
        random.randomMotion(rec);
        rec.TransitionID = 151;
        setTimes(rec, 5 * Second, 1 * Second);
        break;
    case 8:
        random.randomMotion(rec);
        rec.TransitionID = 172;
        setTimes(rec, 5 * Second, 1 * Second);
        break;
    case 9:
        // The transition alternates with the item's position. Position 2 (the third item) gets
        // 144, and position 3 gets 145.
        rec.TransitionID = p % 2 == 0 ? 144 : 145;
        setTimes(rec, 3 * Second, 1 * Second);
        break;
    case 10:
        // Cycles through the four values by position. Position 5 gives Magic[1], which is 140.
        rec.TransitionID = Magic[p % 4];
        setTimes(rec, 3 * Second, 1 * Second);
        break;
    case 11:
        rec.TransitionID = Line[p % 4];
        setTimes(rec, 3 * Second, 1 * Second);
        break;
    case 12:
        rec.TransitionID = random.oneOf(Scroll);
        setTimes(rec, 3 * Second, 1 * Second);
        break;
    case 13:
        // Only template 13 combines a random motion with a fully random transition.
        random.randomMotion(rec);
        rec.TransitionID = random.draw(176) + 1;
        setTimes(rec, 3 * Second, 1 * Second);
        break;
    }
}

PMyRec AddNodeToList(MyRecList& vsttree, const TMyRec& D, int Template, ItemIdCounters& ids,
                     TemplateRandom& random) {
    // The count is taken before append, so position is the number of items already in the list.
    const int position = vsttree.count();
    PMyRec rec = vsttree.append();
    rec->ValueType = vtNone;
    rec->Text = D.Text;
    rec->ImageIndex = D.ImageIndex;
    // nextPicture increments before returning. With Pictures at 4 and D.Id "img", the Id becomes
    // "img5", and the counter stays at 5.
    rec->Id = D.Id + QString::number(ids.nextPicture());
    rec->OriginalImageFileName = D.OriginalImageFileName;
    rec->ImageFileName = D.ImageFileName;

    // The template runs before the clip branch below, so a clip's own times replace the template's
    // times. Its transition and motion are kept.
    ApplyNewItemTemplate(*rec, Template, position, random);

    rec->ImageSizeW = D.ImageSizeW;
    rec->ImageSizeH = D.ImageSizeH;
    rec->ImageFormat = D.ImageFormat;

    // A new item carries no edits.
    rec->hasAddText = false;
    rec->AddTexts.clear();
    rec->AddImages.clear();
    rec->hasAddImage = false;
    rec->AddEdgeImage.clear();
    rec->EnableEdge = false;
    rec->FlipHorizontal = false;
    rec->FlipVertical = false;
    rec->Rotate = 0;
    rec->beEdited = false;

    rec->isVideo = D.isVideo;
    rec->AudioPaused = false;

    // Pictures keep the template's times. Clips take their duration, transition time and sound
    // settings from D.
    if (D.isVideo) {
        rec->VideoFrameRate = D.VideoFrameRate;
        rec->PictureDelay = D.PictureDelay;
        rec->TransitionDelay = D.TransitionDelay;
        rec->hasAudio = D.hasAudio;
        rec->keepAudio = D.keepAudio;
        rec->Volume = D.Volume;
        rec->Volume0 = D.Volume0;
        rec->AspectRatio = D.AspectRatio;
    }
    return rec;
}

PMyRec AddMusicNodeToList(MyRecList& vsttree1, const TMyRec& D, ItemIdCounters& ids) {
    PMyRec rec = vsttree1.append();
    rec->ValueType = vtButton;
    rec->Text = D.Text;
    rec->ImageIndex = D.ImageIndex;
    // Songs draw their Ids from the separate music counter. A song and a picture can therefore end
    // up with the same numeric suffix.
    rec->Id = D.Id + QString::number(ids.nextMusic());
    rec->OriginalImageFileName = D.OriginalImageFileName;
    rec->ImageFileName = D.ImageFileName;
    rec->PictureDelay = 3 * Second;
    rec->TransitionDelay = 1 * Second;
    rec->MusicDuration = D.MusicDuration;
    rec->MusicFormat = D.MusicFormat;
    rec->LrcFileName = D.LrcFileName;
    rec->LrcTextProperty = D.LrcTextProperty;
    // The lyrics delay is reset for every new song, whatever D holds.
    rec->LrcDelayTime = 0;
    rec->LrcFrameWidth = D.LrcFrameWidth;
    return rec;
}
