#pragma once
// The program's pictures, drawn at start so they need no files: the tool bar and action images
// (il1), the tray animation (il2), the download-row states (il3) and the program icon.
#include <QIcon>
#include "widgets/ImageList.h"

// il1 indexes used by the window: 0 play, 1 pause, 2 stop, 3 delete, 4 start, 5 settings, 6 exit,
// 8 about, 10 folder, 12 sound on, 13 sound off, 14 next, 15 previous, 16 add download,
// 17 shuffle, 18 repeat; the others are spare pictures.
TImageList MakeToolImages();
// Four frames of a music note; frame 3 is the still picture.
TImageList MakeTrayImages();
// 0 clock on green, 1 down arrow on green, 2 pause on teal, 3 cross on red, 4 tick on blue, 5 green plus.
TImageList MakeJobStateImages();
QIcon MakeProgramIcon();
