#pragma once
// The lyrics box: every line of the document drawn centred, one under the other, in three fonts
// (not yet reached, current, passed), scrolling up with the song and fading the current line from
// the not-yet-reached colour to the current colour. Frames are composed off screen over a saved
// background every 300 ms and then shown in the box whole.
//
// The clock is the player's position, so pausing the song holds the lyrics; the last line becomes
// current at its time and stays current until the display is stopped.
#include <QImage>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

#include "platform/FontRecord.h"
#include "player/LyricsViewText.h"

class QWidget;
class TLrc;

struct TLrcFonts {
    TFontRecord unplayed, playing, played;
};

class TLyricsView : public QObject {
    Q_OBJECT
public:
    // The song's position in milliseconds; nullopt while nothing plays (no frame is drawn then).
    using Clock = std::function<std::optional<int64_t>()>;
    // Read at every frame, so a font changed in the settings shows at the next frame.
    using FontSource = std::function<TLrcFonts()>;

    // `box` shows the frames (it may be null: the frames are then only kept in Picture()). The view
    // paints the box itself and follows its resizes.
    TLyricsView(const TLrc& lrc, QWidget* box, Clock clock, QObject* parent = nullptr);
    ~TLyricsView() override;

    // The three lyrics fonts of the settings (ConfigInfo.LrcFont1-3) unless told otherwise.
    void SetFontSource(FontSource source);

    // What the play command does for a song whose lyrics were just loaded: the box white, the area
    // the box less 10 pixels of width, its picture as background, then Start.
    void StartOnBox();
    // The box's picture becomes white (also what a stopped song leaves).
    void PaintWhite();
    void SetAreaWidth(int width);
    void SetAreaHeight(int height);
    // The box's present picture becomes the background of every frame.
    void SetCanvas();
    // The first line's top starts at the middle of the area; frames follow every 300 ms.
    void Start();
    // No more frames; the last one stays in the box.
    void Stop();
    // A loaded document is laid out anew on the box's whole size; the scroll and the clock go on.
    void FormResize();

    // One frame now (the frame timer's handler).
    void Tick();
    // Draws the frame of song time `t` (ms) and shows it.
    void Render(int64_t t);
    // Index of the line current at song time `t`, or -1 before the first line.
    int FindLine(int64_t t) const;

    bool Running() const { return running_; }
    bool Finished() const { return finished_; }
    int CurrentLine() const { return currentLine_; }
    double ScrollY() const { return scrollY_; }
    int AreaWidth() const { return areaWidth_; }
    int AreaHeight() const { return areaHeight_; }
    const QImage& Frame() const { return frame_; }    // the last frame composed
    const QImage& Picture() const { return shown_; }  // what the box shows

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize BoxSize() const;
    void Show();
    QColor FadeColor(int64_t t, const QColor& from, const QColor& to) const;

    const TLrc& lrc_;
    QWidget* box_;
    Clock clock_;
    FontSource fontSource_;
    TLyricsTextCache texts_;
    QTimer frameTimer_;

    QImage frame_, back_, shown_;
    int areaWidth_ = 0, areaHeight_ = 0;
    double origin_ = 0;   // where the first line's top stands before the first line's time
    double scrollY_ = 0;  // top of the first line in the last frame
    int currentLine_ = -1;
    bool running_ = false;
    bool centreWhenShown_ = false;  // started on a hidden box: take the middle again once shown
    bool finished_ = true;
    uint64_t startedRevision_ = 0;
};
